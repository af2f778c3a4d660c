// The file in which a host keeps its command bars between runs: an INI file with one
// section per bar ("Bar1") and per control ("Bar1.Control2", a popup's controls below it:
// "Bar1.Control2.Control1"). A face is "<width>x<height>:" and eight hex digits per pixel.

#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "platform/com/ComError.h"
#include "platform/office/CommandBarObjects.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/FileIO.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/Profile.h"
#include "platform/runtime/Text.h"

namespace office::impl {
namespace {

/// The file's text, made in memory by the rules by which TIniFile writes.
class BarsText {
public:
    void WriteString(std::string_view section, std::string_view ident, std::string_view value)
    {
        document_.Write(section, ident, Utf8OrWindows1252(value));
    }
    void WriteInteger(std::string_view section, std::string_view ident, int value)
    {
        document_.Write(section, ident, IntToStr(value));
    }
    void WriteBool(std::string_view section, std::string_view ident, bool value)
    {
        document_.Write(section, ident, value ? "1" : "0");
    }
    std::string Text() const { return document_.Text(); }

private:
    profile::Document document_;
};

// An empty face writes an empty value, which ParseFace reads back as an empty Picture. Example: a
// 2x1 face with pixels FF0000FF and 00000000 is written as "2x1:FF0000FF00000000".
std::string FaceText(const Picture& face)
{
    if (face.Empty()) return {};
    std::string text = fmt::format("{}x{}:", face.Width, face.Height);
    for (const std::uint32_t pixel : face.Pixels) text += fmt::format("{:08X}", pixel);
    return text;
}

Picture ParseFace(const std::string& text)
{
    Picture face;
    if (text.empty()) return face;
    const auto x = text.find('x');
    const auto colon = text.find(':');
    // The 'x' must come before the colon, and both sizes must lie in 1..1024. Only the first 40
    // characters of the text go into the message.
    if (x == std::string::npos || colon == std::string::npos || colon < x ||
        !TryStrToInt(text.substr(0, x), face.Width) ||
        !TryStrToInt(text.substr(x + 1, colon - x - 1), face.Height) || face.Width <= 0 || face.Height <= 0 ||
        face.Width > 1024 || face.Height > 1024)
        throw Exception("malformed face \"" + Utf8Cut(text, 40) + "\"");
    const std::string hex = text.substr(colon + 1);
    // The product is computed in size_t, and the hex part must hold exactly eight digits per
    // pixel. Example: 2x1 needs 16 digits.
    const std::size_t count = static_cast<std::size_t>(face.Width) * face.Height;
    if (hex.size() != count * 8) throw Exception("face pixels do not match its size");
    face.Pixels.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        int value = 0;
        if (!TryStrToInt("0x" + hex.substr(i * 8, 8), value)) throw Exception("malformed face pixel");
        face.Pixels.push_back(static_cast<std::uint32_t>(value));
    }
    return face;
}

void WriteControl(BarsText& ini, const std::string& section, const ControlState& s)
{
    ini.WriteInteger(section, "Type", s.type);
    ini.WriteInteger(section, "Id", s.id);
    ini.WriteString(section, "Tag", s.tag);
    ini.WriteString(section, "Caption", s.caption);
    ini.WriteString(section, "TooltipText", s.tooltipText);
    ini.WriteString(section, "Parameter", s.parameter);
    ini.WriteBool(section, "Visible", s.visible);
    ini.WriteBool(section, "Enabled", s.enabled);
    ini.WriteInteger(section, "Style", s.style);
    ini.WriteString(section, "Text", s.text);
    // ListCount comes before List1..ListN, and the reader uses it to know how many List keys to
    // read.
    ini.WriteInteger(section, "ListCount", static_cast<int>(s.list.size()));
    for (std::size_t i = 0; i < s.list.size(); ++i)
        ini.WriteString(section, fmt::format("List{}", i + 1), s.list[i]);
    ini.WriteString(section, "Face", FaceText(s.face));
}

// Only kept controls are numbered, so the sections stay consecutive even when temporary controls
// sit between them. This matters because ReadControls stops at the first missing number. Example:
// with controls T (temporary), B and C, B is Control1 and C is Control2.
void WriteControls(BarsText& ini, const std::string& parent, const ControlList& list)
{
    int number = 0;
    for (const auto& control : list.items) {
        if (control->State().temporary) continue;
        const std::string section = fmt::format("{}.Control{}", parent, ++number);
        WriteControl(ini, section, control->State());
        // A popup's controls are named below its own section, as in "Bar1.Control2.Control1".
        if (control->Children()) WriteControls(ini, section, *control->Children());
    }
}

// Each missing key falls back to the ControlState default, so an empty section reads back as a
// visible, enabled button.
ControlState ReadControl(const TIniFile& ini, const std::string& section)
{
    ControlState s;
    s.type = ini.ReadInteger(section, "Type", msoControlButton);
    s.id = ini.ReadInteger(section, "Id", 1);
    s.tag = ini.ReadString(section, "Tag", "");
    s.caption = ini.ReadString(section, "Caption", "");
    s.tooltipText = ini.ReadString(section, "TooltipText", "");
    s.parameter = ini.ReadString(section, "Parameter", "");
    s.visible = ini.ReadBool(section, "Visible", true);
    s.enabled = ini.ReadBool(section, "Enabled", true);
    s.style = ini.ReadInteger(section, "Style", 0);
    s.text = ini.ReadString(section, "Text", "");
    const int count = ini.ReadInteger(section, "ListCount", 0);
    // A ListCount of zero or less reads no entries.
    for (int i = 1; i <= count; ++i) s.list.push_back(ini.ReadString(section, fmt::format("List{}", i), ""));
    s.face = ParseFace(ini.ReadString(section, "Face", ""));
    return s;
}

void ReadControls(const TIniFile& ini, const std::string& parent, const ControlListPtr& list)
{
    // Sections are read from Control1 up to the first missing number and appended in that order.
    // Only controls that AddControl gave a child list read a nested level.
    for (int number = 1;; ++number) {
        const std::string section = fmt::format("{}.Control{}", parent, number);
        if (!ini.SectionExists(section)) return;
        const auto control = AddControl(list, ReadControl(ini, section), std::nullopt);
        if (control->Children()) ReadControls(ini, section, control->Children());
    }
}

void ReadBars(const TIniFile& ini, const std::shared_ptr<BarsContext>& context)
{
    for (int number = 1;; ++number) {
        const std::string section = fmt::format("Bar{}", number);
        if (!ini.SectionExists(section)) return;
        const std::string name = ini.ReadString(section, "Name", "");
        // A bar without a name stops the whole load; LoadCommandBars wraps this error with the
        // file's name.
        if (name.empty()) throw Exception(section + " has no name");
        // Bars read back are never temporary. Position defaults to msoBarTop and Visible to false.
        auto bar = MakeCom<BarObject>(name, ini.ReadInteger(section, "Position", msoBarTop), false, context);
        bar->SetNameLocal(ini.ReadString(section, "NameLocal", name));
        bar->SetVisible(ini.ReadBool(section, "Visible", false));
        context->bars.push_back(bar);
        ReadControls(ini, section, bar->ControlItems());
    }
}

std::string CommandBarsText(const BarsContext& context)
{
    BarsText ini;
    int number = 0;
    for (const auto& bar : context.bars) {
        if (bar->Temporary()) continue;
        const std::string section = fmt::format("Bar{}", ++number);
        ini.WriteString(section, "Name", bar->Name());
        ini.WriteString(section, "NameLocal", bar->NameLocal());
        ini.WriteInteger(section, "Position", bar->Position());
        ini.WriteBool(section, "Visible", bar->Visible());
        WriteControls(ini, section, *bar->ControlItems());
    }
    // Count is the number of bars written. ReadBars does not read it and stops at the first
    // missing BarN instead.
    ini.WriteInteger("CommandBars", "Count", number);
    return ini.Text();
}

/// Whether `file` is there and holds exactly `text`; a file that cannot be read does not.
bool FileHolds(const std::filesystem::path& file, const std::string& text)
{
    // A size mismatch rejects the file without reading it. A missing or unreadable file counts as
    // not holding the text, so it gets written.
    struct stat status {};
    const UniqueFd fd = OpenRegularFile(file, &status);
    if (!fd || status.st_size != static_cast<off_t>(text.size())) return false;
    try {
        return ReadAll(fd.Get(), file) == text;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void SaveCommandBars(const BarsContext& context, const std::filesystem::path& file)
{
    const std::string text = CommandBarsText(context);
    // Add-ins change captions and texts often (progress shown on a button), and most of what
    // changes is not kept; the file is written only when what it keeps changed (or another
    // program changed the file meanwhile).
    if (!FileHolds(file, text)) WriteFileAtomically(file, text);
}

}  // namespace office::impl

namespace office {

ComPtr<_CommandBars> LoadCommandBars(const std::filesystem::path& file)
{
    auto context = std::make_shared<impl::BarsContext>();
    try {
        const TIniFile ini(file);  // a missing file holds no bars; one that cannot be read raises
        impl::ReadBars(ini, context);
    } catch (const std::exception& e) {
        // Every read or parse failure, including a nameless bar or a malformed face, arrives as
        // one Exception that names the file.
        throw Exception("The command bars file \"" + file.string() + "\" cannot be read: " + e.what());
    }
    // The collection is made only after every bar and control has been read into the context.
    return impl::MakeCommandBars(std::move(context));
}

}  // namespace office
