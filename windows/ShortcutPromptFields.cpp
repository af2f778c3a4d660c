/*
 * Builds the common top of the shortcut prompts: an icon beside a text column holding two
 * read-only name fields. ShowNames keeps the text to display in FShownPath and fills both fields.
 * An event filter on the second field calls ShowPathElided again on each resize, so the middle-cut
 * text is always recomputed from the full stored text rather than from an already shortened one.
 */
#include "windows/ShortcutPromptFields.h"
#include "platform/ui/ApplicationObject.h"
#include "windows/PathBytes.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

std::string FileNamePart(const std::string& Path)
{
    const std::size_t cut = Path.find_last_of("/\\");
    // "C:\Docs\a.txt" gives "a.txt"; a path without a separator is returned whole, and one ending
    // in a separator gives an empty name.
    return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

TShortcutPromptFields::TShortcutPromptFields(QWidget* Parent) : QWidget(Parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("Image"));
    QIcon icon = ui::ApplicationIcon();
    // Falls back to the style's information icon when the application has none.
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    FImage->setPixmap(icon.pixmap(32, 32));
    FImage->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    FImage->setFixedWidth(48);
    layout->addWidget(FImage);

    FTextColumn = new QVBoxLayout;
    auto* labelAttachment = new QLabel(QStringLiteral("The attachment"), this);
    labelAttachment->setObjectName(QStringLiteral("LabelAttachment"));
    FTextColumn->addWidget(labelAttachment);
    FEditAttFilename = AddNameField("EditAttFilename");
    auto* labelShortcut = new QLabel(QStringLiteral("contains a shortcut to the file"), this);
    labelShortcut->setObjectName(QStringLiteral("LabelShortcut"));
    FTextColumn->addWidget(labelShortcut);
    FEditOrgFilename = AddNameField("EditOrgFilename");
    // Lets eventFilter see this field's resizes and re-fit its text.
    FEditOrgFilename->installEventFilter(this);
    layout->addLayout(FTextColumn, 1);
}

QLineEdit* TShortcutPromptFields::AddNameField(const char* Name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(Name));
    edit->setReadOnly(true);
    // ClickFocus keeps the field out of the tab order while still allowing selection with the
    // mouse.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setMinimumWidth(320);
    QPalette palette = edit->palette();
    // The base takes the window colour so the field reads like a label.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    FTextColumn->addWidget(edit);
    return edit;
}

void TShortcutPromptFields::ShowNames(const std::string& AttText, const std::string& OrgFilename,
                                      bool WholePath)
{
    FEditAttFilename->setText(QString::fromStdString(AttText));
    FShownPath = ShownPathText(WholePath ? OrgFilename : FileNamePart(OrgFilename));
    FEditOrgFilename->setToolTip(ShownPathText(OrgFilename));
    // Shows the start of a long attachment name rather than its end.
    FEditAttFilename->setCursorPosition(0);
    ShowPathElided();
}

bool TShortcutPromptFields::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEditOrgFilename && event->type() == QEvent::Resize) ShowPathElided();
    // The base result is returned so the resize itself is still handled.
    return QWidget::eventFilter(watched, event);
}

void TShortcutPromptFields::ShowPathElided()
{
    // A long path is cut in its middle, so that both where it starts and the file's name at its
    // end are seen; the hint keeps all of it.
    const int frame = FEditOrgFilename->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QMargins margins = FEditOrgFilename->textMargins();
    // The usable width leaves out the frame on both sides, the text margins and 6 more pixels: a
    // 320-pixel field with a 1-pixel frame and no margins leaves 312.
    const int room = FEditOrgFilename->width() - 2 * frame - margins.left() - margins.right() - 6;
    FEditOrgFilename->setText(FEditOrgFilename->fontMetrics().elidedText(FShownPath, Qt::ElideMiddle, room));
    FEditOrgFilename->setCursorPosition(0);
}
