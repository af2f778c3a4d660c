// The filter editor: mask lists, the two optional dates and the attachment boxes.
#include <QCheckBox>
#include <QDateEdit>

#include "tests/windows/EditorTestSupport.h"
#include "windows/DateTimePicker.h"
#include "windows/FrmEditFilter.h"

namespace {

using namespace editor_test;

// The record is copied into the form, the script runs while the form is modal, and the copy is
// taken back only when Execute reports OK. Cancel or a refused OK therefore leaves the record as
// it was.
class FilterEditor : public EditorTest {
protected:
    bool Edit(std::function<void(TFormEditFilter&)> script)
    {
        TFormEditFilter form(nullptr);
        form.OptionsCopy.Assign(record);
        form.setWindowTitle("Use filter");
        // The script must be registered before Execute, because Execute blocks in the modal loop.
        WhenModal<TFormEditFilter>(std::move(script));
        const bool ok = form.Execute();
        if (ok) record.Assign(form.OptionsCopy);
        return ok;
    }
    static TDateTimePicker* Picker(QWidget& w, const char* name) { return Child<TDateTimePicker>(w, name); }

    TOptions_Filter record;
};

TEST_F(FilterEditor, UnsetDatesOpenUntickedOnTodayAndStayUnset)
{
    // At least one attachment box must be ticked for OK to pass, as the last filter test shows.
    record.HasAtt = true;
    ASSERT_TRUE(Edit([&](TFormEditFilter& w) {
        for (const char* name : {"DateTimePickerFrom", "DateTimePickerTo"}) {
            // A date of 0 opens unticked, with its date field disabled and showing today.
            EXPECT_FALSE(Picker(w, name)->Checked());
            EXPECT_FALSE(Picker(w, name)->DateEdit()->isEnabled());
            EXPECT_EQ(Picker(w, name)->Date(), Today());
        }
        Click(w, "ButtonOK");
    }));
    // Unticked pickers store 0, not today's date.
    EXPECT_EQ(record.DateFrom, 0);
    EXPECT_EQ(record.DateTo, 0);
}

TEST_F(FilterEditor, StoredDatesShowTickedAndOnlyTickedDatesAreStored)
{
    record.HasNoAtt = true;
    record.DateTo = EncodeDate(2024, 3, 31);
    ASSERT_TRUE(Edit([&](TFormEditFilter& w) {
        EXPECT_FALSE(Picker(w, "DateTimePickerFrom")->Checked());
        EXPECT_TRUE(Picker(w, "DateTimePickerTo")->Checked());
        EXPECT_EQ(Picker(w, "DateTimePickerTo")->DateEdit()->date(), QDate(2024, 3, 31));
        // Ticking From and entering a date stores that date, while unticking To stores 0 in place
        // of the old date.
        Picker(w, "DateTimePickerFrom")->CheckBox()->click();
        Picker(w, "DateTimePickerFrom")->DateEdit()->setDate(QDate(2024, 1, 15));
        Picker(w, "DateTimePickerTo")->CheckBox()->click();
        Click(w, "ButtonOK");
    }));
    EXPECT_EQ(record.DateFrom, EncodeDate(2024, 1, 15));
    EXPECT_EQ(record.DateTo, 0);
}

TEST(DateFieldFormat, YearsHaveFourDigitsWhateverTheLocale)
{
    // Each short year (y, yy or yyy) becomes yyyy, and yyyy stays as it is. A quoted 'y' is
    // literal text and is left alone, as "yy'y'MM" becomes "yyyy'y'MM" shows.
    const std::pair<const char*, const char*> formats[] = {
        {"M/d/yy", "M/d/yyyy"}, {"dd.MM.yy", "dd.MM.yyyy"}, {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d/M/y", "d/M/yyyy"},  {"yy'y'MM", "yyyy'y'MM"},   {"d MMM yyy", "d MMM yyyy"},
    };
    for (const auto& [format, expected] : formats)
        EXPECT_EQ(FourDigitYearFormat(QString::fromUtf8(format)).toStdString(), expected) << format;

    // A date of 1998 is shown with its century in the locales whose short year has two digits.
    const QLocale before;
    for (const char* name : {"en_US", "de_DE"}) {
        QLocale::setDefault(QLocale(QString::fromUtf8(name)));
        TDateTimePicker picker(nullptr);
        picker.SetDate(EncodeDate(1998, 12, 12));
        // The picker widens the locale's short year, so 1998 is shown in full and reads back as
        // the same date.
        EXPECT_TRUE(picker.DateEdit()->text().contains(QStringLiteral("1998"))) << name;
        EXPECT_EQ(picker.Date(), EncodeDate(1998, 12, 12)) << name;
    }
    QLocale::setDefault(before);
}

TEST_F(FilterEditor, MaskListsAndAttachmentBoxesRoundTrip)
{
    // Stored lists use CRLF line ends, and the memos show them with LF only.
    record.SenderIncl().SetText("*@example.com\r\nann@*");
    record.RecipientExcl().SetText("noreply@*");
    record.SubjectIncl().SetText("Invoice*");
    record.HasAtt = true;
    ASSERT_TRUE(Edit([&](TFormEditFilter& w) {
        EXPECT_EQ(GetMemo(w, "MemoSenderInclude"), "*@example.com\nann@*");
        EXPECT_EQ(GetMemo(w, "MemoSenderExclude"), "");
        EXPECT_EQ(GetMemo(w, "MemoRecipientExclude"), "noreply@*");
        EXPECT_EQ(GetMemo(w, "MemoSubjectInclude"), "Invoice*");
        EXPECT_TRUE(IsChecked(w, "CheckWithAtt"));
        EXPECT_FALSE(IsChecked(w, "CheckWithoutAtt"));
        SetMemo(w, "MemoSenderInclude", "");
        SetMemo(w, "MemoRecipientInclude", "bob@*\n");
        SetMemo(w, "MemoSubjectExclude", "*spam*");
        SetChecked(w, "CheckWithoutAtt", true);
        Click(w, "ButtonOK");
    }));
    // Stored lines end in CRLF after the round trip: "bob@*\n" comes back as "bob@*\r\n", "*spam*"
    // gains a CRLF, and the untouched "noreply@*" also gains one. A memo emptied by the script
    // gives an empty list.
    EXPECT_TRUE(record.SenderIncl().Empty());
    EXPECT_EQ(record.RecipientIncl().Text(), "bob@*\r\n");
    EXPECT_EQ(record.RecipientExcl().Text(), "noreply@*\r\n");
    EXPECT_EQ(record.SubjectExcl().Text(), "*spam*\r\n");
    EXPECT_TRUE(record.HasAtt);
    EXPECT_TRUE(record.HasNoAtt);
}

TEST_F(FilterEditor, ReversedDatesAndNoAttachmentBoxKeepTheWindowOpen)
{
    record.HasAtt = true;
    record.DateFrom = EncodeDate(2024, 5, 2);
    // From is one day after To, so the first OK shows the date message and the form stays open.
    // Setting To to the same day passes the date check, but unticking the only attachment box
    // brings the second message. Cancel then returns false and the record stays unchanged.
    record.DateTo = EncodeDate(2024, 5, 1);
    const TOptions_Filter before = record;
    EXPECT_FALSE(Edit([&](TFormEditFilter& w) {
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        Picker(w, "DateTimePickerTo")->DateEdit()->setDate(QDate(2024, 5, 2));
        SetChecked(w, "CheckWithAtt", false);
        Click(w, "ButtonOK");
        EXPECT_TRUE(w.isVisible());
        Click(w, "ButtonCancel");
    }));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Trovanta|Use filter:\r\n\r\nDate <from> is later than date <to>.",
                           "Trovanta|Use filter:\r\n\r\nYou must check at least one attachment option.",
                       }));
    EXPECT_EQ(record.DateTo, before.DateTo);
    EXPECT_TRUE(record.HasAtt);
}

}  // namespace
