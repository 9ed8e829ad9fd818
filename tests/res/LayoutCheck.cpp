/*
 * Takes one dialog template, a text measure and the extra facts about that dialog, and turns them
 * into a list of fault lines; an empty list means no check objected. checkLayout builds a Checker,
 * runs its passes one after another and returns what they gathered through fault(). The id, bounds
 * and overlap passes compare the template's own numbers in dialog units, while the text, column
 * and painted-area passes convert to pixels first. No pass reads another's results, so their order
 * decides only the order of the faults. The facts may cover many dialogs: each pass that takes
 * them skips entries with another dialog's id.
 */
#include "tests/res/LayoutCheck.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace layout {

namespace {

using ui::ControlKind;
using ui::ControlTemplate;
using ui::DialogTemplate;
using ui::DluRect;

const char* kindName(ControlKind k) {
    switch (k) {
        case ControlKind::PushButton:
            return "button";
        case ControlKind::CheckBox:
            return "check box";
        case ControlKind::RadioButton:
            return "radio button";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::Static:
            return "static";
        case ControlKind::GroupBox:
            return "group box";
        case ControlKind::ComboBox:
            return "drop-down list";
        case ControlKind::ListBox:
            return "list box";
        case ControlKind::ListView:
            return "list view";
        case ControlKind::RichEdit:
            return "rich edit";
        case ControlKind::Progress:
            return "progress bar";
        case ControlKind::UpDown:
            return "up-down";
        case ControlKind::Picture:
            return "picture";
        case ControlKind::OwnerDrawn:
            return "owner-drawn area";
        case ControlKind::TabStrip:
            return "tab strip";
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a kind added later. A value outside the cases ends up here.
    return "control";
}

// Areas that hold other controls: a control may lie on one only when it lies wholly inside.
bool isContainer(const ControlTemplate& c) {
    switch (c.kind) {
        case ControlKind::GroupBox:
        case ControlKind::TabStrip:
        case ControlKind::OwnerDrawn:
            return true;
        case ControlKind::Picture:
            return c.imageId == 0;  // a frame, not a bitmap
        // Every other kind counts as solid: overlapping it is a fault even when one control lies
        // wholly inside the other.
        default:
            return false;
    }
}

// Shared edges count as inside. An outer 0,0 100x50 contains an inner 10,10 90x40, which ends
// exactly at 100,50, and two equal rectangles contain each other.
bool contains(const DluRect& outer, const DluRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

// Sizes are clamped to 0 when the rectangles lie apart or merely touch: with a from x 0 to 10 and
// b from x 10, left and right are both 10 and the width is 0. The position means something only
// when both sizes are above 0.
DluRect intersection(const DluRect& a, const DluRect& b) {
    int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    int right = std::min(a.x + a.cx, b.x + b.cx), bottom = std::min(a.y + a.cy, b.y + b.cy);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// A text as it can be read on one line of a message.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // Only line breaks and tabs are escaped. Quotes and backslashes pass unchanged, so the
        // result is for reading, not for parsing back.
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\t')
            out += "\\t";
        else
            out += ch;
    }
    return out + "\"";
}

// The control as its template writes it, so that the numbers can be found in the source.
std::string describe(const ControlTemplate& c) {
    const DluRect& r = c.rect;
    std::ostringstream out;
    out << "control " << c.id << " (" << kindName(c.kind);
    if (!c.text.empty()) out << " " << quoted(c.text);
    out << " at " << r.x << "," << r.y << " " << r.cx << "x" << r.cy;
    // visibleRect shortens only drop-down lists, so both heights appear just for them: one written
    // 80 high reads "x80, 14 high when closed".
    if (visibleRect(c).cy != r.cy) out << ", " << visibleRect(c).cy << " high when closed";
    out << ")";
    return out.str();
}

// Strips spaces and tabs only; a line break at the end stays and also protects the blanks before
// it.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// Pixels to the dialog units that cover them.
int pxToDluX(const ui::DialogBaseUnits& u, int px) {
    // Four horizontal units make one base width, and adding u.cx - 1 rounds up so that the
    // suggested size is not too small. With a base width of 6, 10 px give (40 + 5) / 6 = 7 units.
    return (px * 4 + u.cx - 1) / u.cx;
}
int pxToDluY(const ui::DialogBaseUnits& u, int px) {
    // The same rounding up with eight units to the base height: at a height of 13, 20 px give (160
    // + 12) / 13 = 13 units.
    return (px * 8 + u.cy - 1) / u.cy;
}

// Greedy word wrap, as a static control breaks its text: the lines it needs at this width, or
// -1 when a single word is wider than the control.
int wrappedLines(const TextMeasure& m, const FontSpec& f, const std::string& text, int widthPx, int tabPx,
                 std::string& tooWide) {
    // Each paragraph counts at least one line, so "a\n\nb" needs 3. A final line break adds none,
    // because getline yields no empty piece after it, and an empty text gives 0.
    int lines = 0;
    std::string normalized = text;
    // Without this, the carriage return of a "\r\n" pair would stay in the paragraph; breaks are
    // counted at '\n' alone.
    std::erase(normalized, '\r');
    std::istringstream paragraphs(normalized);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        // Leading tabs indent the paragraph to the next tab stops.
        std::size_t tabs = paragraph.find_first_not_of('\t');
        // A paragraph of nothing but tabs has no other character to find, so its whole length is
        // the tab count. It holds no words and still counts as one line.
        tabs = tabs == std::string::npos ? paragraph.size() : tabs;
        // The indent narrows every wrapped line of the paragraph, not just the first: 200 px with
        // two tabs of 48 leave 104. Should the tabs use up the whole width, the next word is
        // reported as too wide.
        const int width = widthPx - static_cast<int>(tabs) * tabPx;
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            // This test is what lets a word start a new line below without being measured again.
            // tooWide is written only on this path.
            if (m.width(word, f) > width) {
                tooWide = word;
                return -1;
            }
            // The joined line is measured as a whole, as adding up word widths would add up their
            // rounding too. At 100 px, words of 40, 50 and 30 with 3 px spaces first give 93,
            // which fits, then 126, which does not: the third word moves down and the paragraph
            // takes 2 lines.
            std::string candidate = line.empty() ? word : line + " " + word;
            if (m.width(candidate, f) <= width) {
                line = candidate;
            } else {
                ++lines;
                line = word;
            }
        }
        ++lines;  // the last line, or an empty one
    }
    return lines;
}

// Holds references to the template and the measure, so both must outlive it. The base units are
// worked out once, in the constructor, and serve every conversion.
class Checker {
  public:
    Checker(const DialogTemplate& t, const TextMeasure& m) : t_(t), m_(m), units_(ui::baseUnitsFor(t)) {}

    void fault(const std::string& what) {
        std::ostringstream out;
        out << "dialog " << t_.id;
        if (!t_.caption.empty()) out << " " << quoted(t_.caption);
        out << ": " << what;
        faults_.push_back(out.str());
    }

    void checkIds() {
        std::map<int, int> seen;
        for (const ControlTemplate& c : t_.controls) {
            // An id of -1 may repeat and is never counted. Comparing with exactly 2 gives one
            // fault per id: an id used three times counts 1, 2, 3 and is reported at the second
            // use only.
            if (c.id != -1 && ++seen[c.id] == 2)
                fault("control id " + std::to_string(c.id) + " is used twice");
        }
    }

    void checkInside() {
        for (const ControlTemplate& c : t_.controls) {
            DluRect r = visibleRect(c);
            if (r.cx <= 0 || r.cy <= 0) {
                fault(describe(c) + " has no area");
                // A control without area gets this one fault and skips the bounds test.
                continue;
            }
            // Ending exactly on the dialog's edge is allowed: in a dialog 180 wide, x 130 with
            // width 50 reaches 180 and passes, width 51 does not.
            if (r.x < 0 || r.y < 0 || r.x + r.cx > t_.cx || r.y + r.cy > t_.cy) {
                std::ostringstream out;
                out << describe(c) << " reaches " << r.x + r.cx << "," << r.y + r.cy
                    << ", outside the dialog's " << t_.cx << "x" << t_.cy;
                fault(out.str());
            }
        }
    }

    // Tests only the right and bottom edges, since checkInside already reports negative positions.
    // A dialog listed with several frames is tested against each of them.
    void checkShownSizes(const std::vector<ShownSize>& sizes) {
        for (const ShownSize& s : sizes) {
            if (s.dialogId != t_.id) continue;
            for (const ControlTemplate& c : t_.controls) {
                DluRect r = visibleRect(c);
                if (r.x + r.cx > s.cx || r.y + r.cy > s.cy) {
                    std::ostringstream out;
                    out << describe(c) << " reaches " << r.x + r.cx << "," << r.y + r.cy << ", outside the "
                        << s.cx << "x" << s.cy << " shown " << s.where;
                    fault(out.str());
                }
            }
        }
    }

    void checkOverlaps() {
        const auto& cs = t_.controls;
        for (std::size_t i = 0; i < cs.size(); ++i) {
            // Starting after i visits each pair once and never compares a control with itself.
            for (std::size_t j = i + 1; j < cs.size(); ++j) {
                DluRect a = visibleRect(cs[i]), b = visibleRect(cs[j]);
                DluRect common = intersection(a, b);
                // Controls that merely touch share no area and pass.
                if (common.cx == 0 || common.cy == 0) continue;
                // Either one of the pair may be the container, so both directions are tried. A
                // container that is only partly covered remains a fault: a group box at 10,10 of
                // 100x50 and a button at 100,40 of 20x20 overlap by 10x20.
                if (isContainer(cs[i]) && contains(a, b)) continue;
                if (isContainer(cs[j]) && contains(b, a)) continue;
                std::ostringstream out;
                out << describe(cs[i]) << " and " << describe(cs[j]) << " overlap by " << common.cx << "x"
                    << common.cy;
                fault(out.str());
            }
        }
    }

    void checkPaintedAreas(const std::vector<PaintedArea>& areas) {
        const int dialogW = ui::dluToPixelsX(units_, t_.cx), dialogH = ui::dluToPixelsY(units_, t_.cy);
        for (const PaintedArea& a : areas) {
            if (a.dialogId != t_.id) continue;
            const int right = a.right > 0 ? a.right : dialogW, bottom = a.bottom > 0 ? a.bottom : dialogH;
            for (const ControlTemplate& c : t_.controls) {
                // An ownerId of 0 means no owner, so the first test keeps controls with id 0 from
                // being excused by it.
                if (a.ownerId != 0 && c.id == a.ownerId) continue;
                // The same rounding as the dialog uses when it places the control.
                DluRect r = visibleRect(c);
                int left = ui::dluToPixelsX(units_, r.x), top = ui::dluToPixelsY(units_, r.y);
                // The size is converted on its own and added to the converted position; converting
                // the sum r.x + r.cx could round to a different pixel.
                int cRight = left + ui::dluToPixelsX(units_, r.cx),
                    cBottom = top + ui::dluToPixelsY(units_, r.cy);
                // Right and bottom edges are exclusive: a control starting at pixel 316 does not
                // lie on an area whose right is 316.
                if (std::max(left, a.left) < std::min(cRight, right) &&
                    std::max(top, a.top) < std::min(cBottom, bottom)) {
                    std::ostringstream out;
                    out << describe(c) << " lies on the painted " << a.name << " (pixels " << a.left << ","
                        << a.top << " to " << right << "," << bottom << "); it spans pixels " << left << ","
                        << top << " to " << cRight << "," << cBottom;
                    fault(out.str());
                }
            }
        }
    }

    // Works out the pixels the text needs for the control's kind, then compares width and height
    // separately, so one text can give two faults. A need left at 0 is not tested, which is also
    // how kinds without a case pass.
    void checkText(const ControlTemplate& c, const std::string& raw, const FontSpec& f, const char* what) {
        const std::string text = trimRight(withoutMnemonics(raw));
        const int w = ui::dluToPixelsX(units_, c.rect.cx), h = ui::dluToPixelsY(units_, visibleRect(c).cy);
        const int line = m_.lineHeight(f);
        int needW = 0, needH = 0;
        switch (c.kind) {
            case ControlKind::PushButton:
                // A caption 50 px wide on a 13 px line needs 50 + 10 by 13 + 4, so 60x17.
                needW = text.empty() ? 0 : m_.width(text, f) + 2 * kButtonPaddingPx;
                needH = text.empty() ? 0 : line + 2 * kButtonFramePx;
                break;
            case ControlKind::CheckBox:
            case ControlKind::RadioButton:
                needW = kCheckBoxIndentPx + m_.width(text, f);
                needH = line;
                break;
            case ControlKind::GroupBox:
                needW = text.empty() ? 0 : m_.width(text, f) + 2 * kGroupCaptionInsetPx;
                needH = line;
                break;
            case ControlKind::ComboBox:
                // Only the width is tested here; needH stays 0 for a drop-down list.
                needW = text.empty() ? 0 : m_.width(text, f) + kComboButtonPx;
                break;
            case ControlKind::Edit:
                // A multi-line edit scrolls; a one-line edit scrolls sideways but needs its line.
                if (!(c.style & ui::style::MultiLine)) needH = line + 2 * kEditFramePx;
                break;
            case ControlKind::Static: {
                if (text.empty()) break;
                std::string tooWide;
                // Tab stops every eight average characters, four dialog units each.
                int lines = wrappedLines(m_, f, text, w, ui::dluToPixelsX(units_, 32), tooWide);
                if (lines < 0) {
                    std::ostringstream out;
                    out << describe(c) << ": " << what << " word " << quoted(tooWide) << " needs "
                        << m_.width(tooWide, f) << " px (" << pxToDluX(units_, m_.width(tooWide, f))
                        << " dlu) wide, has " << c.rect.cx << " dlu (" << w << " px)";
                    fault(out.str());
                    // With a word too wide there is no line count to derive a height from.
                    return;
                }
                // Wrapping joins words with single spaces, so a one-line text is measured again as
                // written, with its repeated blanks. For several lines each has already been
                // fitted to the width.
                needW = lines == 1 ? m_.width(text, f) : 0;
                needH = lines * line;
                break;
            }
            default:
                break;
        }
        std::ostringstream out;
        if (needW > w) {
            out.str("");
            out << describe(c) << ": " << what << " " << quoted(text) << " needs " << needW << " px ("
                << pxToDluX(units_, needW) << " dlu) wide, has " << c.rect.cx << " dlu (" << w << " px)";
            fault(out.str());
        }
        if (needH > h) {
            out.str("");
            out << describe(c) << ": " << what << " " << quoted(text) << " needs " << needH << " px ("
                << pxToDluY(units_, needH) << " dlu) high, has " << visibleRect(c).cy << " dlu (" << h
                << " px)";
            fault(out.str());
        }
    }

    // Returns the first control with the id, or null; the pointer points into the template.
    const ControlTemplate* findControl(int id) const {
        auto it = std::find_if(t_.controls.begin(), t_.controls.end(),
                               [&](const ControlTemplate& c) { return c.id == id; });
        return it == t_.controls.end() ? nullptr : &*it;
    }

    // The fonts a control's texts show in: those the dialog gives it, else the dialog's.
    std::vector<FontSpec> fontsOf(const ControlTemplate& c, const std::vector<ControlFont>& given) const {
        // Each matching entry adds a font, so a text must fit in all of them. The dialog's font is
        // used only when there is none.
        std::vector<FontSpec> fonts;
        for (const ControlFont& f : given) {
            if (f.dialogId == t_.id && f.controlId == c.id && c.id != -1)
                fonts.push_back(m_.cellHeightFont(f.font.height, f.font.bold, ui::screenFace(f.font.face)));
        }
        if (fonts.empty()) fonts.push_back(TextMeasure::dialogFont(t_.fontSize));
        return fonts;
    }

    void checkTexts(const std::vector<RuntimeText>& runtime, const std::vector<ControlFont>& given) {
        // fontsOf would silently pass over a font whose control does not exist, so such entries
        // are reported first.
        for (const ControlFont& f : given) {
            if (f.dialogId == t_.id && !findControl(f.controlId))
                fault("no control " + std::to_string(f.controlId) + " for its font " + f.font.face);
        }
        for (const ControlTemplate& c : t_.controls)
            for (const FontSpec& f : fontsOf(c, given)) checkText(c, c.text, f, "text");
        for (const RuntimeText& r : runtime) {
            if (r.dialogId != t_.id) continue;
            const ControlTemplate* c = findControl(r.controlId);
            if (!c) {
                fault("no control " + std::to_string(r.controlId) + " for its run-time text " +
                      quoted(r.text));
                continue;
            }
            for (const FontSpec& f : fontsOf(*c, given)) checkText(*c, r.text, f, "run-time text");
        }
    }

    // Each column's heading and items fit the column; the columns together fit the list.
    void checkListColumns(const std::vector<ListColumn>& columns) {
        const FontSpec font = TextMeasure::dialogFont(t_.fontSize);
        std::map<int, int> totals;
        for (const ListColumn& col : columns) {
            if (col.dialogId != t_.id) continue;
            const ControlTemplate* c = findControl(col.controlId);
            if (!c || c->kind != ControlKind::ListView) {
                fault("no list view " + std::to_string(col.controlId) + " for its column " +
                      quoted(col.heading));
                continue;
            }
            // Added only once the control is known to be a list view, which is why the lookup in
            // the totals loop below can be dereferenced unchecked.
            totals[col.controlId] += col.widthPx;
            std::string widest = col.heading;
            for (const std::string& item : col.items)
                if (m_.width(item, font) > m_.width(widest, font)) widest = item;
            // A widest text of 60 px needs 60 + 12 = 72, so a 70 px column is a fault.
            const int need = m_.width(widest, font) + 2 * kListCellMarginPx;
            if (need > col.widthPx) {
                std::ostringstream out;
                out << describe(*c) << ": column " << col.column << " " << quoted(col.heading) << " is "
                    << col.widthPx << " px wide; its longest text " << quoted(widest) << " needs " << need
                    << " px";
                fault(out.str());
            }
        }
        for (auto [id, total] : totals) {
            const ControlTemplate& c = *findControl(id);
            // A list 300 px wide shows 298: columns of 150 and 148 just fit.
            const int inside = ui::dluToPixelsX(units_, c.rect.cx) - 2 * kListFramePx;
            if (total > inside) {
                std::ostringstream out;
                out << describe(c) << ": its columns take " << total << " px, the list shows " << inside
                    << " px (" << c.rect.cx << " dlu)";
                fault(out.str());
            }
        }
    }

    std::vector<std::string> faults_;

  private:
    const DialogTemplate& t_;
    const TextMeasure& m_;
    ui::DialogBaseUnits units_;
};

}  // namespace

DluRect visibleRect(const ControlTemplate& c) {
    // The smaller height wins: a drop-down list of 80 becomes 14, one of 10 stays 10. Position and
    // width are kept.
    DluRect r = c.rect;
    if (c.kind == ControlKind::ComboBox) r.cy = std::min(r.cy, kComboFieldDlu);
    return r;
}

std::vector<std::string> checkLayout(const DialogTemplate& t, const TextMeasure& measure,
                                     const DialogFacts& facts) {
    Checker check(t, measure);
    check.checkIds();
    check.checkInside();
    check.checkShownSizes(facts.shownSizes);
    check.checkOverlaps();
    check.checkPaintedAreas(facts.paintedAreas);
    check.checkTexts(facts.runtimeTexts, facts.controlFonts);
    check.checkListColumns(facts.listColumns);
    return check.faults_;
}

}  // namespace layout
