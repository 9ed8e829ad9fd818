// The imager register table: its rows against the dialog that shows them, and the value text.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "cameratools/imager/ImagerRegister.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace {

TEST(ImagerRegister, ValueText) {
    struct Case {
        std::uint16_t value;
        const char* text;
    };
    for (const Case& c : {Case{0x0AB1, "0x0AB1"}, Case{0, "0x0000"}, Case{0xF1, "0x00F1"},
                          Case{0xFFFF, "0xFFFF"}, Case{0xabcd, "0xABCD"}})
        EXPECT_EQ(ImagerRegisterText(c.value), c.text);
}

TEST(ImagerRegister, RowsStartAtZeroAndAreReachedInPageOne) {
    const auto rows = ImagerRegisterTable();
    for (const ImagerRegister& r : rows) {
        EXPECT_EQ(r.value, 0) << r.name;
        EXPECT_FALSE(r.name.empty());
        EXPECT_LE(r.name.size(), 255u);
        EXPECT_EQ(ImagerRegisterAddress(r.number) >> 8, 1) << r.name;
    }
    EXPECT_EQ(rows.front().name, "chip version");
    EXPECT_EQ(rows[7].name, "output ctrl");
    EXPECT_EQ(rows.back().name, "chip enable");
}

// Each row of the table has its edit in the dialog, beside a label that reads the row's number,
// in the column its place calls for: rows 0-12 and 26 on the left, 13-25 on the right.
TEST(ImagerRegister, EachRowHasItsEditBesideItsNumberInTheDialog) {
    const ui::DialogTemplate t = res::imagerRegisters();
    const auto rows = ImagerRegisterTable();
    std::set<int> edits;
    int lastY[2] = {-1, -1};  // by column, in the order rows go down it
    for (int i = 0; i < kImagerRegisterCount; ++i) {
        const int id = kImagerRegisterEditIds[i];
        edits.insert(id);
        const ui::ControlTemplate* edit = nullptr;
        for (const ui::ControlTemplate& c : t.controls)
            if (c.id == id) edit = &c;
        ASSERT_NE(edit, nullptr) << "row " << i;
        EXPECT_EQ(edit->kind, ui::ControlKind::Edit);
        EXPECT_EQ(edit->rect.cx, 78);
        EXPECT_EQ(edit->rect.cy, 12);
        char number[8];
        std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned>(rows[i].number));
        const ui::ControlTemplate* label = nullptr;
        for (const ui::ControlTemplate& c : t.controls) {
            const bool sameLine =
                c.rect.y < edit->rect.y + edit->rect.cy && c.rect.y + c.rect.cy > edit->rect.y;
            if (c.kind == ui::ControlKind::Static && c.text == number && sameLine && c.rect.x < edit->rect.x)
                label = &c;
        }
        EXPECT_NE(label, nullptr) << "row " << i << ": no label " << number << " beside edit " << id;
        const bool left = i <= 12 || i == 26;
        EXPECT_EQ(edit->rect.x < t.cx / 2, left) << "row " << i;
        EXPECT_GT(edit->rect.y, lastY[left]) << "row " << i << " lies below the row before it";
        lastY[left] = edit->rect.y;
    }
    EXPECT_EQ(edits.size(), 27u);
}

}  // namespace
