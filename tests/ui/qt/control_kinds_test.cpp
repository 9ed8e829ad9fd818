// Every control kind of the window layer on the live windows: the widget it becomes, the state
// it shows, and the kinds that need more than a widget (a picture's bitmap, a page area's tabs,
// a drop-down list's closed height, the status text's scrolling).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

#include "tests/support/plantedentry.h"
#include "tests/support/tempdir.h"
#include "tests/ui/qt/QtFixture.h"
#include "ui/Dialog.h"
#include "ui/PropertySheet.h"
#include "ui/qt/PictureBitmaps.h"

namespace {

using ui::ControlKind;
namespace st = ui::style;

// The host's template and the two pages of its tab area are registered under separate ids, which
// the dialog and page constructors below pass on.
constexpr int kHostId = 9401, kFirstPageId = 9402, kSecondPageId = 9403;
// The number does two jobs: the picture control carries it as its image, and SetUp saves the
// bitmap under it as 9490.png.
constexpr int kLogoImage = 9490;
// The ids run on by one from kPush at 1100 to kOwnerDrawn at 1115, so an id put in the middle
// shifts those after it.
enum : int {
    kPush = 1100,
    kCheck,
    kRadio,
    kEdit,
    kMultiEdit,
    kStatic,
    kGroup,
    kCombo,
    kList,
    kView,
    kRich,
    kProgress,
    kUpDown,
    kLogo,
    kNoImage,
    kOwnerDrawn,
};

// Run from SetUp, so the templates exist before a test builds a HostDialog. The tests lean on the
// texts, styles and sizes given here, so a change to a row can break an expectation further down.
void registerTemplates() {
    ui::DialogTemplate host;
    host.id = kHostId;
    host.caption = "Control kinds";
    host.cx = 400;
    host.cy = 260;
    // The last field of a row is its image number: kLogo names the bitmap that SetUp saves,
    // kNoImage has 0 and so no picture. The combo's height of 80 is that of the dropped list,
    // which the two drop-down tests compare with the closed widget.
    host.controls = {
        {kPush, ControlKind::PushButton, "&Push", {7, 7, 50, 14}, st::DefaultButton, 0},
        {kCheck, ControlKind::CheckBox, "Check", {7, 25, 60, 10}, 0, 0},
        {kRadio, ControlKind::RadioButton, "Radio", {7, 39, 60, 10}, st::Group, 0},
        {kEdit, ControlKind::Edit, "one line", {7, 53, 80, 12}, st::ReadOnly, 0},
        {kMultiEdit, ControlKind::Edit, "", {7, 69, 80, 30}, st::MultiLine, 0},
        {kStatic, ControlKind::Static, "A && B", {7, 103, 80, 10}, st::Centered, 0},
        {kGroup, ControlKind::GroupBox, "Group", {95, 4, 100, 60}, 0, 0},
        {kCombo, ControlKind::ComboBox, "", {102, 16, 80, 80}, 0, 0},
        {kList, ControlKind::ListBox, "", {102, 68, 80, 40}, 0, 0},
        {kView, ControlKind::ListView, "", {7, 117, 180, 50}, 0, 0},
        {kRich, ControlKind::RichEdit, "", {7, 171, 180, 40}, st::MultiLine | st::ReadOnly, 0},
        {kProgress, ControlKind::Progress, "", {7, 215, 180, 8}, 0, 0},
        {kUpDown, ControlKind::UpDown, "", {7, 227, 11, 14}, 0, 0},
        {kLogo, ControlKind::Picture, "", {30, 227, 40, 20}, 0, kLogoImage},
        {kNoImage, ControlKind::Picture, "", {80, 227, 12, 12}, 0, 0},
        {kOwnerDrawn, ControlKind::OwnerDrawn, "", {100, 227, 20, 12}, st::Hidden, 0},
    };
    ui::registerTemplate(host);
    // The ampersand in the second caption is deliberate: the tab test expects "Se&cond" to reach
    // the tab bar with the marker still in it.
    for (auto [id, caption] : {std::pair{kFirstPageId, "First"}, std::pair{kSecondPageId, "Se&cond"}}) {
        ui::DialogTemplate page;
        page.id = id;
        page.caption = caption;
        page.cx = 150;
        page.cy = 100;
        page.child = true;
        // The page's one text has the id -1, since no test looks it up.
        page.controls = {{-1, ControlKind::Static, caption, {7, 30, 60, 10}, 0, 0}};
        ui::registerTemplate(page);
    }
}

class Page : public ui::PropertyPage {
  public:
    explicit Page(int id) : ui::PropertyPage(id) {}
};

// A dialog with one control of each kind and a page area whose tab strip is shown.
class HostDialog : public ui::Dialog {
  public:
    HostDialog() : ui::Dialog(kHostId) {}
    // Fills the controls with the state that the first test reads back from the widgets. Items go
    // in before a selection and columns before the row that uses them, because an index such as
    // setCurSel(1) needs its entry to exist.
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        control(kCheck).setCheck(1);
        control(kCombo).addString("alpha");
        control(kCombo).addString("beta");
        control(kCombo).setCurSel(1);
        for (const char* item : {"one", "two", "three"}) control(kList).addString(item);
        control(kList).setCurSel(2);
        control(kView).insertColumn(0, "Name", 60);
        control(kView).insertColumn(1, "Value", 45);
        control(kView).insertItem(0, "gain");
        control(kView).setItemText(0, 1, "12");
        // The range comes before the position, so 20 falls inside 0 to 50. The first test later
        // sets 99 and relies on this upper end.
        control(kProgress).setRange(0, 50);
        control(kProgress).setPos(20);
        // Both pages are added before the area is created, in tab order: first gets index 0 and
        // second index 1. The strip is then shown explicitly, as the tab test expects it to be
        // visible from the start.
        area.addPage(first);
        area.addPage(second);
        area.create(this, {400, 10});
        area.tabControl().show(true);
        return true;
    }
    // The pages are declared before the area that they are added to. Members are destroyed in
    // reverse order, so the area goes first and the pages outlive it.
    Page first{kFirstPageId};
    Page second{kSecondPageId};
    ui::PropertySheet area;
};

// Gives each test the registered templates and a bitmap folder of its own, and withHost to run its
// checks against a live host dialog.
class ControlKindsTest : public QtFixture {
  protected:
    // The base fixture is set up first, then the templates, then the picture file. The folder is
    // handed over only once the file is saved; if saving fails, the assertion leaves SetUp and the
    // test's body does not run.
    void SetUp() override {
        QtFixture::SetUp();
        registerTemplates();
        // A small bitmap of two colours, so a shifted or scaled copy shows.
        QImage logo(24, 12, QImage::Format_RGB32);
        // Columns 0 to 11 stay blue and columns 12 to 23 turn orange, so the edge between 11 and
        // 12 gives away a shift of a single pixel sideways.
        logo.fill(QColor(0x20, 0x60, 0xC0));
        for (int y = 0; y < 12; ++y)
            for (int x = 12; x < 24; ++x) logo.setPixel(x, y, qRgb(0xF0, 0xA0, 0x10));
        ASSERT_TRUE(logo.save(QString::fromStdString(bitmaps.file(std::to_string(kLogoImage) + ".png"))));
        ui::qt::setBitmapFolder(bitmaps.path());
    }
    // The bitmap folder is set through a free function and not held by the fixture, so it has to
    // be replaced here or the setting would outlast the test. This happens while the member
    // bitmaps still exists.
    void TearDown() override {
        ui::qt::setBitmapFolder("");
        QtFixture::TearDown();
    }
    // Runs checks on a shown host dialog.
    void withHost(const std::function<void(HostDialog&)>& checks) {
        // The dialog lives in this frame and both functions capture it by reference, so checks
        // must not keep the reference after it returns.
        HostDialog dlg;
        run([&] { dlg.doModal(); },
            [&] {
                // The layer's window and the backend's widget are both waited for, as the checks
                // look up widgets straight away. An assertion inside a lambda leaves only that
                // lambda, which here means that checks is skipped.
                ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
                checks(dlg);
            });
    }
    // Built before SetUp and destroyed after TearDown, so the folder is there for the whole of a
    // test.
    tbtest::TempDir bitmaps;
};

// Reads the state set by the template and by OnInitDialog from the Qt widgets themselves, then
// changes some of it through the layer and reads again.
TEST_F(ControlKindsTest, EachKindBecomesItsWidgetShowingTheLayersState) {
    withHost([&](HostDialog& dlg) {
        ui::onUi([&] {
            struct KindCase {
                int id;
                const char* qtClass;
            };
            // The first entry spells out KindCase so that the braced list has a type; the others
            // take it from there. The check uses inherits, so a subclass of the named Qt class
            // passes as well.
            for (const KindCase& k : {KindCase{kPush, "QPushButton"},
                                      {kCheck, "QCheckBox"},
                                      {kRadio, "QRadioButton"},
                                      {kEdit, "QLineEdit"},
                                      {kMultiEdit, "QTextEdit"},
                                      {kStatic, "QLabel"},
                                      {kGroup, "QGroupBox"},
                                      {kCombo, "QComboBox"},
                                      {kList, "QListWidget"},
                                      {kView, "QTreeWidget"},
                                      {kRich, "QTextEdit"},
                                      {kProgress, "QProgressBar"},
                                      {kLogo, "QLabel"}}) {
                QWidget* w = controlWidget(dlg, k.id);
                ASSERT_NE(w, nullptr) << k.id;
                EXPECT_TRUE(w->inherits(k.qtClass)) << k.id << " is a " << w->metaObject()->className();
            }
            // Only the presence of a widget is required for the up-down control; its class is left
            // open.
            EXPECT_NE(controlWidget(dlg, kUpDown), nullptr);
            EXPECT_EQ(controlWidget(dlg, kOwnerDrawn), nullptr) << "the window's own surface shows there";

            auto* push = controlWidget<QPushButton>(dlg, kPush);
            EXPECT_EQ(push->text().toStdString(), "&Push");
            EXPECT_TRUE(push->isDefault());
            EXPECT_TRUE(controlWidget<QCheckBox>(dlg, kCheck)->isChecked());
            // OnInitDialog checks the check box but not the radio button, so this one shows the
            // unchecked start.
            EXPECT_FALSE(controlWidget<QRadioButton>(dlg, kRadio)->isChecked());
            EXPECT_TRUE(controlWidget<QLineEdit>(dlg, kEdit)->isReadOnly());
            // The template's "A && B" must arrive as "A & B": a QLabel without a buddy shows
            // ampersands literally, so the doubled one has to be reduced before it gets there. The
            // push button above keeps its single marker, which Qt reads as a shortcut.
            EXPECT_EQ(controlWidget<QLabel>(dlg, kStatic)->text().toStdString(), "A & B");
            EXPECT_EQ(controlWidget<QGroupBox>(dlg, kGroup)->title().toStdString(), "Group");
            auto* combo = controlWidget<QComboBox>(dlg, kCombo);
            EXPECT_EQ(combo->count(), 2);
            EXPECT_EQ(combo->currentText().toStdString(), "beta");
            auto* list = controlWidget<QListWidget>(dlg, kList);
            EXPECT_EQ(list->count(), 3);
            EXPECT_EQ(list->currentRow(), 2);
            auto* view = controlWidget<QTreeWidget>(dlg, kView);
            EXPECT_EQ(view->headerItem()->text(1).toStdString(), "Value");
            ASSERT_EQ(view->topLevelItemCount(), 1);
            EXPECT_EQ(view->topLevelItem(0)->text(1).toStdString(), "12");
            // The widths given to insertColumn, 60 and 45, are expected unchanged on the widget.
            EXPECT_EQ(view->columnWidth(0), 60);
            EXPECT_EQ(view->columnWidth(1), 45);
            auto* bar = controlWidget<QProgressBar>(dlg, kProgress);
            EXPECT_EQ(bar->maximum(), 50);
            EXPECT_EQ(bar->value(), 20);
        });
        // Later changes from code reach the widgets.
        ui::onUi([&] {
            dlg.control(kCheck).setCheck(0);
            dlg.control(kCombo).setCurSel(0);
            dlg.control(kStatic).setText("new text");
            dlg.control(kProgress).setPos(99);  // clamped to the range
            dlg.control(kList).show(false);
        });
        // The widgets are read in a second call, so the test does not demand that they are up to
        // date before the call that made the changes has returned.
        ui::onUi([&] {
            EXPECT_FALSE(controlWidget<QCheckBox>(dlg, kCheck)->isChecked());
            EXPECT_EQ(controlWidget<QComboBox>(dlg, kCombo)->currentText().toStdString(), "alpha");
            EXPECT_EQ(controlWidget<QLabel>(dlg, kStatic)->text().toStdString(), "new text");
            // 99 lies beyond the range of 0 to 50, so the bar stands at 50.
            EXPECT_EQ(controlWidget<QProgressBar>(dlg, kProgress)->value(), 50);
            EXPECT_FALSE(controlWidget(dlg, kList)->isVisible());
        });
    });
}

TEST_F(ControlKindsTest, APictureShowsItsBitmapAndOneWithoutAnImageShowsNothing) {
    withHost([&](HostDialog& dlg) {
        const QImage shot = screenshot(dlg, "control_kinds.png");
        ASSERT_FALSE(shot.isNull());
        // The control's rectangle is used directly as pixel offsets into the screenshot.
        const ui::Rect logo = dlg.control(kLogo).rect();
        // The bitmap at its own size from the picture's top-left corner: blue, then orange.
        struct Spot {
            int dx, dy;
            QRgb colour;
        };
        // The spots are the outer corners and both sides of the colour edge: (11,11) is the last
        // blue column and (12,0) the first orange one. The masks drop the alpha byte, so only red,
        // green and blue are compared.
        for (const Spot& s : {Spot{0, 0, qRgb(0x20, 0x60, 0xC0)}, Spot{11, 11, qRgb(0x20, 0x60, 0xC0)},
                              Spot{12, 0, qRgb(0xF0, 0xA0, 0x10)}, Spot{23, 11, qRgb(0xF0, 0xA0, 0x10)}})
            EXPECT_EQ(shot.pixel(logo.left + s.dx, logo.top + s.dy) & 0xFFFFFF, s.colour & 0xFFFFFF)
                << "at +" << s.dx << ",+" << s.dy;
        // The bitmap ends at (23,11), so this is the first pixel diagonally past its corner, where
        // the orange must not run on.
        EXPECT_NE(shot.pixel(logo.left + 24, logo.top + 12) & 0xFFFFFF, qRgb(0xF0, 0xA0, 0x10) & 0xFFFFFF)
            << "not stretched to the control";

        // A picture without an image draws no frame: its whole rectangle is the dialog's face.
        const ui::Rect empty = dlg.control(kNoImage).rect();
        // The middle pixel serves as the reference for the whole rectangle, so a frame would
        // differ from it at the edges. Right and bottom are exclusive, and the assertion stops at
        // the first pixel that differs.
        const QRgb face = shot.pixel(empty.left + empty.width() / 2, empty.top + empty.height() / 2);
        for (int y = empty.top; y < empty.bottom; ++y)
            for (int x = empty.left; x < empty.right; ++x) ASSERT_EQ(shot.pixel(x, y), face) << x << "," << y;
    });
}

// A link to a picture beside the program shows it; a FIFO or a dangling link in a picture's place
// is no picture, and the window that would show it never waits on it.
TEST_F(ControlKindsTest, OnlyALinkToAFileInAPicturesPlaceIsAPicture) {
    // No template uses this number, so the test asks pictureBitmap for it directly and no control
    // is involved.
    constexpr int kPlantedImage = 9491;
    const std::string path = bitmaps.file(std::to_string(kPlantedImage) + ".png");
    ASSERT_FALSE(ui::qt::pictureBitmap(kLogoImage).isNull()) << "the fixture's own picture loads";
    // The file outside is a picture too, so a read through the link shows it.
    const std::string picture = bitmaps.read(std::to_string(kLogoImage) + ".png");
    for (tbtest::Planted kind : tbtest::kEveryPlantedForReading) {
        // Each kind is planted at the same path, so the entry is scoped to one turn of the loop.
        const tbtest::PlantedEntry planted(kind, path, picture);
        bool none = false;
        EXPECT_TRUE(planted.runsWithoutWaiting([&] { none = ui::qt::pictureBitmap(kPlantedImage).isNull(); }))
            << tbtest::describe(kind);
        // A bitmap is expected exactly for the kinds that are read through: for those none must be
        // false, for the others true. As none starts out false, a load that never finished cannot
        // pass for a refusal.
        EXPECT_EQ(none, !tbtest::isReadThrough(kind)) << tbtest::describe(kind);
        EXPECT_TRUE(planted.outsideUntouched()) << tbtest::describe(kind);
    }
}

TEST_F(ControlKindsTest, ABitmapGivenFromCodeReplacesThePicturesOwnAtItsOwnSize) {
    withHost([&](HostDialog& dlg) {
        // Grey halves, 20 x 8: smaller than the control, so a stretched copy would show.
        auto halves = [](int left, int right) {
            ui::Bitmap b(20, 8, ui::rgb(left, left, left));
            for (int y = 0; y < 8; ++y)
                for (int x = 10; x < 20; ++x) b.setPixel(x, y, ui::rgb(right, right, right));
            return b;
        };
        const ui::Rect logo = dlg.control(kLogo).rect();
        // The second pass replaces a bitmap that was itself given from code. Its greys, 90 and 10,
        // differ from 40 and 200, so a leftover of the first pass would fail the spots.
        for (auto [left, right] : {std::pair{40, 200}, std::pair{90, 10}}) {
            dlg.control(kLogo).setBitmap(halves(left, right));
            const QImage shot = screenshot(dlg, "control_kinds_given_bitmap.png");
            ASSERT_FALSE(shot.isNull());
            struct Spot {
                int dx, dy, grey;
            };
            // Columns 9 and 10 are the two sides of the edge between the greys; (0,0) and (19,7)
            // are the outer corners of the 20 x 8 bitmap.
            for (const Spot& s : {Spot{0, 0, left}, Spot{9, 7, left}, Spot{10, 0, right}, Spot{19, 7, right}})
                EXPECT_EQ(shot.pixel(logo.left + s.dx, logo.top + s.dy) & 0xFFFFFF,
                          qRgb(s.grey, s.grey, s.grey) & 0xFFFFFF)
                    << "at +" << s.dx << ",+" << s.dy << " of the bitmap " << left << "/" << right;
            EXPECT_NE(shot.pixel(logo.left + 20, logo.top + 8) & 0xFFFFFF,
                      qRgb(right, right, right) & 0xFFFFFF)
                << "not stretched to the control";
        }
        // Given to a picture that had no image, it shows there too.
        dlg.control(kNoImage).setBitmap(halves(40, 200));
        const QImage shot = screenshot(dlg, "control_kinds_given_bitmap.png");
        const ui::Rect empty = dlg.control(kNoImage).rect();
        // Offset (2,2) lies in the left half, columns 0 to 9, so it must show grey 40.
        EXPECT_EQ(shot.pixel(empty.left + 2, empty.top + 2) & 0xFFFFFF, qRgb(40, 40, 40) & 0xFFFFFF);
    });
}

TEST_F(ControlKindsTest, TheTabStripShowsAPageForEachTabAndFollowsTheActivePage) {
    withHost([&](HostDialog& dlg) {
        // The tab bar is looked up afresh at each use instead of being kept across page changes.
        // It is also called from inside other onUi calls, as in texts below, so onUi has to work
        // when nested.
        auto tabs = [&] {
            return ui::onUi([&]() -> QTabBar* {
                QWidget* strip = controlWidget(dlg.area, ui::PropertySheet::kTabControlId);
                return strip ? strip->findChild<QTabBar*>("tabs") : nullptr;
            });
        };
        auto texts = [&] {
            return ui::onUi([&] {
                std::vector<std::string> out;
                for (int i = 0; i < tabs()->count(); ++i) out.push_back(tabs()->tabText(i).toStdString());
                return out;
            });
        };
        ASSERT_NE(tabs(), nullptr);
        EXPECT_TRUE(ui::onUi([&] { return tabs()->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return tabs()->count() == 2; }));
        EXPECT_EQ(texts(), (std::vector<std::string>{"First", "Se&cond"}));
        EXPECT_EQ(ui::onUi([&] { return tabs()->currentIndex(); }), 0);

        ui::onUi([&] { dlg.area.setActivePage(1); });
        EXPECT_TRUE(waitUntil([&] { return tabs()->currentIndex() == 1; }));

        // The active page removed: the page now at its index takes over, and its tab goes.
        ui::onUi([&] { dlg.area.removePage(0); });
        EXPECT_TRUE(waitUntil([&] { return tabs()->count() == 1; }));
        EXPECT_EQ(texts(), (std::vector<std::string>{"Se&cond"}));
        EXPECT_EQ(ui::onUi([&] { return tabs()->currentIndex(); }), 0);

        // Hidden as the main dialog hides it.
        ui::onUi([&] { dlg.area.tabControl().show(false); });
        // The strip's own widget is checked here, not the tab bar found inside it.
        EXPECT_FALSE(
            ui::onUi([&] { return controlWidget(dlg.area, ui::PropertySheet::kTabControlId)->isVisible(); }));
    });
}

TEST_F(ControlKindsTest, ADropDownListShowsOneLineClosed) {
    withHost([&](HostDialog& dlg) {
        ui::onUi([&] {
            auto* combo = controlWidget<QComboBox>(dlg, kCombo);
            const ui::Rect r = dlg.control(kCombo).rect();
            // Position and width follow the control's rectangle exactly; only the height may
            // differ, and the next two checks bound it from both sides.
            EXPECT_EQ(combo->x(), r.left);
            EXPECT_EQ(combo->y(), r.top);
            EXPECT_EQ(combo->width(), r.width());
            EXPECT_LT(combo->height(), r.height() / 2) << "the template's height holds the dropped list";
            EXPECT_GE(combo->height(), combo->fontMetrics().height());
        });
    });
}

TEST_F(ControlKindsTest, ADropDownListGivenAFontOfItsOwnIsOneLineOfThatFontHigh) {
    withHost([&](HostDialog& dlg) {
        // A font size of 30 makes a line that a height kept from the dialog's font would be too
        // small for. The height is read in a separate call after the change.
        ui::onUi([&] { dlg.control(kCombo).setFont(ui::Font{"Arial", 30, false}); });
        ui::onUi([&] {
            auto* combo = controlWidget<QComboBox>(dlg, kCombo);
            EXPECT_GE(combo->height(), combo->fontMetrics().height())
                << "not the height of the dialog's font";
            // The bound is the full height here, not half as in the test before, because a line of
            // the larger font takes up more of it.
            EXPECT_LT(combo->height(), dlg.control(kCombo).rect().height());
        });
    });
}

TEST_F(ControlKindsTest, TheRichEditShowsItsBackgroundAndTextColours) {
    withHost([&](HostDialog& dlg) {
        ui::onUi([&] {
            ui::CharFormat f;
            f.textColor = ui::Color{250, 250, 250};
            // A twip is a twentieth of a point, so 175 stands for 8.75 points.
            f.heightTwips = 175;
            dlg.control(kRich).setDefaultCharFormat(f);
            dlg.control(kRich).setBackgroundColor(ui::Color{36, 36, 36});
        });
        const QImage shot = screenshot(dlg, "control_kinds_rich_edit.png");
        const ui::Rect r = dlg.control(kRich).rect();
        // The host gives this control no text, so its middle pixel is pure background; 36 is 0x24
        // in each channel.
        EXPECT_EQ(shot.pixel(r.left + r.width() / 2, r.top + r.height() / 2) & 0xFFFFFF, 0x242424u)
            << "the background inside the rich edit";
        // With no text on screen to sample, the text colour is read from the widget's palette,
        // where 250 appears as 0xFA in each channel.
        auto* rich = ui::onUi([&] { return controlWidget<QTextEdit>(dlg, kRich); });
        EXPECT_EQ(ui::onUi([&] { return rich->palette().color(QPalette::Text).rgb() & 0xFFFFFF; }),
                  0xFAFAFAu);
    });
}

TEST_F(ControlKindsTest, TheRichEditKeepsItsScrollPlaceWhenItsTextIsReplaced) {
    withHost([&](HostDialog& dlg) {
        // Both texts have 60 lines and words of four letters, so replacing one by the other leaves
        // the layout the same size and the scroll values can be compared exactly.
        auto textOf = [](int lines, const char* word) {
            std::string t;
            for (int i = 0; i < lines; ++i) t += std::string(word) + " " + std::to_string(i) + "\t|\r\n";
            return t;
        };
        ui::onUi([&] { dlg.control(kRich).setText(textOf(60, "line")); });
        ui::onUi([&] {
            auto* rich = controlWidget<QTextEdit>(dlg, kRich);
            EXPECT_EQ(rich->verticalScrollBar()->value(), 0) << "a new text shows from its top";
            EXPECT_EQ(rich->toPlainText().toStdString().substr(0, 9), "line 0\t|\n");
            // Halfway leaves room in both directions, so a jump to the top or to the end would
            // show.
            rich->verticalScrollBar()->setValue(rich->verticalScrollBar()->maximum() / 2);
        });
        const int scrolled =
            ui::onUi([&] { return controlWidget<QTextEdit>(dlg, kRich)->verticalScrollBar()->value(); });
        // Without this, a text that fitted the view would have a maximum of 0, and the comparison
        // below would hold without proving anything.
        ASSERT_GT(scrolled, 0);
        ui::onUi([&] { dlg.control(kRich).setText(textOf(60, "next")); });
        EXPECT_EQ(
            ui::onUi([&] { return controlWidget<QTextEdit>(dlg, kRich)->verticalScrollBar()->value(); }),
            scrolled)
            << "the refresh does not move the technician's view";
    });
}

}  // namespace
