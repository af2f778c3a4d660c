/*
 * Checks that command bars survive a save to a file and a load back. A set of bars built in memory
 * is saved through its ICommandBarsHost interface and read again by LoadCommandBars. Bars and
 * controls marked temporary are dropped, while every other property comes back exactly. Loading a
 * missing file gives no bars, and a malformed or unreadable one throws an Exception. Saving
 * replaces the whole file, but only when what is kept has changed or the file is gone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/office/CommandBarsImpl.h"
#include "platform/runtime/Exception.h"
#include "tests/support/TempDir.h"

namespace {

using namespace office;

TEST(CommandBarsFile, WhatIsNotTemporarySurvivesARoundTrip)
{
    test::TempDir dir;
    const auto file = dir / "bars.ini";
    {
        // Built in its own block so the original bars are released before the file is read back;
        // every object checked below comes from LoadCommandBars alone.
        const auto bars = CreateCommandBars();
        const auto bar = bars->Add("Trovanta", msoBarTop);
        // Leading and trailing spaces are set on purpose: the file must not trim values, as the
        // checks below show.
        bar->SetNameLocal(" Trovanta local ");
        bar->SetVisible(true);
        const auto button = bar->Controls()->Add(msoControlButton).As<CommandBarButton>();
        button->SetTag("QEL-Button");
        button->SetCaption("  spaced caption");
        button->SetTooltipText("Save e-mails and extract attachments");
        button->SetParameter("UserClose");
        button->SetVisible(false);
        button->SetStyle(msoButtonIconAndCaption);
        button->SetFace(Picture{2, 1, {0xFF102030, 0x00F0F0F0}});
        const auto popup = bar->Controls()->Add(msoControlPopup).As<CommandBarPopup>();
        popup->SetTag("menu");
        const auto combo = popup->Controls()->Add(msoControlDropdown).As<CommandBarComboBox>();
        combo->SetTag("choice");
        combo->AddItem("one");
        // A list item holding double quotes checks that the file's quoting leaves such values as
        // they were.
        combo->AddItem("\"quoted\"");
        combo->SetText("one");
        // The fifth argument set to true makes this control temporary, so it is missing after
        // loading and the control count stays at 2.
        bar->Controls()
            ->Add(msoControlButton, std::nullopt, std::nullopt, std::nullopt, true)
            ->SetTag("temp");
        // A temporary bar, the fourth argument being true; only the first bar is expected back.
        bars->Add("Scratch", msoBarFloating, std::nullopt, true);
        bars.As<ICommandBarsHost>()->Save(file);
    }
    const auto bars = LoadCommandBars(file);
    ASSERT_EQ(bars->Count(), 1) << "the temporary bar is not kept";
    const auto bar = bars->Item(1);
    EXPECT_EQ(bar->Name(), "Trovanta");
    EXPECT_EQ(bar->NameLocal(), " Trovanta local ");
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Position(), msoBarTop);
    ASSERT_EQ(bar->Controls()->Count(), 2) << "the temporary control is not kept";
    const auto button = bar->Controls()->Item(1).As<CommandBarButton>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Tag(), "QEL-Button");
    EXPECT_EQ(button->Caption(), "  spaced caption");
    EXPECT_EQ(button->TooltipText(), "Save e-mails and extract attachments");
    EXPECT_EQ(button->Parameter(), "UserClose");
    EXPECT_FALSE(button->Visible());
    EXPECT_EQ(button->Style(), msoButtonIconAndCaption);
    EXPECT_EQ(button->Face(), (Picture{2, 1, {0xFF102030, 0x00F0F0F0}}));
    const auto popup = bar->Controls()->Item(2).As<CommandBarPopup>();
    ASSERT_TRUE(popup);
    const auto combo = popup->Controls()->Item(1).As<CommandBarComboBox>();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->Type(), msoControlDropdown);
    EXPECT_EQ(combo->List(2), "\"quoted\"");
    EXPECT_EQ(combo->Text(), "one");
    // FindControl by tag must return the very combo object reached through the popup, compared by
    // IUnknown pointer, so loading makes one object per control.
    EXPECT_EQ(bars->FindControl(std::nullopt, std::nullopt, "choice").As<IUnknown>().Get(),
              combo.As<IUnknown>().Get());
}

TEST(CommandBarsFile, AMissingFileGivesNoBarsAndABrokenOneIsNamed)
{
    test::TempDir dir;
    EXPECT_EQ(LoadCommandBars(dir / "none.ini")->Count(), 0);
    // The loader must reject this face value; the test checks only that loading fails and what the
    // message says.
    test::WriteFile(dir / "broken.ini", "[Bar1]\r\nName=A\r\n[Bar1.Control1]\r\nType=1\r\nFace=2x2:00\r\n");
    try {
        LoadCommandBars(dir / "broken.ini");
        FAIL() << "a malformed face must not load";
    } catch (const Exception& e) {
        // The error text must name the file so the broken one can be found.
        EXPECT_NE(e.Message().find("broken.ini"), std::string::npos) << e.Message();
    }
    // An unknown control type number is a load error as well.
    test::WriteFile(dir / "type.ini", "[Bar1]\r\nName=A\r\n[Bar1.Control1]\r\nType=42\r\n");
    EXPECT_THROW(LoadCommandBars(dir / "type.ini"), Exception);
    // Something there that cannot be read is not "no bars".
    std::filesystem::create_directory(dir / "folder.ini");
    // A directory at the path exists but cannot be read, so it must throw instead of being taken
    // for a missing file.
    EXPECT_THROW(LoadCommandBars(dir / "folder.ini"), Exception);
}

TEST(CommandBarsFile, SavingReplacesTheWholeFile)
{
    test::TempDir dir;
    const auto file = dir / "bars.ini";
    const auto bars = CreateCommandBars();
    bars->Add("One");
    bars->Add("Two");
    bars.As<ICommandBarsHost>()->Save(file);
    // Deleting bar One between two saves to the same path shows that the second save replaces the
    // file rather than adding to what was there.
    bars->Item(1)->Delete();
    bars.As<ICommandBarsHost>()->Save(file);
    const auto loaded = LoadCommandBars(file);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->Item(1)->Name(), "Two");
    EXPECT_FALSE(std::filesystem::exists(dir / "bars.ini.new"));
}

// Add-ins change captions often (progress): the file is written again only when what it keeps
// changed, or when it is no longer the file that was written.
TEST(CommandBarsFile, SavingWritesOnlyWhenWhatIsKeptChanged)
{
    test::TempDir dir;
    const auto file = dir / "bars.ini";
    // Returns the file's inode number, or 0 when stat fails; a save that replaces the file shows
    // as a new number, while one that leaves it alone keeps the old one.
    const auto inode = [&file] {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto bars = CreateCommandBars();
    const auto bar = bars->Add("Trovanta");
    const auto kept = bar->Controls()->Add(msoControlButton);
    const auto progress =
        bar->Controls()->Add(msoControlButton, std::nullopt, std::nullopt, std::nullopt, true);
    const auto save = [&bars, &file] { bars.As<ICommandBarsHost>()->Save(file); };
    save();
    const auto written = inode();
    progress->SetCaption("42 %");
    save();
    // Two saves after only a temporary control's caption changed: neither may touch the file.
    save();
    EXPECT_EQ(inode(), written) << "a temporary control's caption is not kept";

    // A caption on a kept control changes what is stored, so the next save replaces the file.
    kept->SetCaption("Start");
    save();
    EXPECT_NE(inode(), written);
    EXPECT_EQ(LoadCommandBars(file)->Item(1)->Controls()->Item(1)->Caption(), "Start");

    // With the file removed, saving writes it again although nothing kept has changed.
    std::filesystem::remove(file);
    save();
    EXPECT_EQ(LoadCommandBars(file)->Count(), 1) << "a file removed meanwhile is written again";
    // Saving to another path writes a file there too, with the same unchanged bars.
    bars.As<ICommandBarsHost>()->Save(dir / "other.ini");
    EXPECT_EQ(LoadCommandBars(dir / "other.ini")->Count(), 1);
}

}  // namespace
