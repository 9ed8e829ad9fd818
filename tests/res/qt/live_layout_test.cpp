// Every dialog template shown on the live windows: each caption fits its widget in the font Qt
// really draws it with, and a screenshot of each dialog is kept for review.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <string>
#include <vector>

#include "tests/res/LayoutCheck.h"
#include "tests/ui/qt/QtFixture.h"
#include "ui/Dialog.h"

namespace {

// Templates can be found only after registerAll, and this list is needed when googletest creates
// the tests, before a fixture is set up. Trying each id from 1 to 0xFFFF brings new dialogs in
// without a list to maintain.
std::vector<int> registeredDialogs() {
    res::registerAll();
    std::vector<int> ids;
    for (int id = 1; id <= 0xFFFF; ++id)
        if (ui::findTemplate(id)) ids.push_back(id);
    return ids;
}

// The room a widget's caption has and what it needs, as Qt lays it out; empty when it fits.
std::string misfit(QWidget& w) {
    const QFontMetrics fm = w.fontMetrics();
    const QStyle* style = w.style();
    int needW = 0, needH = 0;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        text = label->text();
        if (text.isEmpty()) return {};
        // The height the text takes at the label's present width, so text wrapped onto more lines
        // than fit shows up here.
        needH = label->heightForWidth(w.width());
        // A word longer than the label stays on its line and is cut.
        for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
            needW = std::max(needW, fm.horizontalAdvance(word));
    } else if (auto* box = qobject_cast<QGroupBox*>(&w)) {
        text = box->title();
        if (!text.isEmpty()) needW = fm.horizontalAdvance(text) + 2 * layout::kGroupCaptionInsetPx;
    } else if (qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w)) {
        text = static_cast<QAbstractButton&>(w).text();
        needW = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + fm.horizontalAdvance(text.trimmed());
        needH = fm.height();
    } else if (auto* button = qobject_cast<QPushButton*>(&w)) {
        text = button->text();
        if (!text.isEmpty()) {
            // Takes the ampersand out of a copy, as a mnemonic has no width, and leaves text whole
            // for the message.
            needW = fm.horizontalAdvance(QString(text).remove('&')) + 2 * layout::kButtonPaddingPx;
            needH = fm.height() + 2 * layout::kButtonFramePx;
        }
    }
    // Widgets of other kinds keep both needs at zero and so pass, as do group boxes and push
    // buttons without a caption.
    if (needW <= w.width() && needH <= w.height()) return {};
    return w.objectName().toStdString() + " \"" + text.toStdString() + "\" needs " + std::to_string(needW) +
           "x" + std::to_string(needH) + " px, has " + std::to_string(w.width()) + "x" +
           std::to_string(w.height());
}

class LiveLayout : public QtFixture, public ::testing::WithParamInterface<int> {};

// The first function opens the dialog and the second works on it while it is shown. Ending the
// dialog in the last step lets doModal return.
TEST_P(LiveLayout, CaptionsFitTheirWidgets) {
    const int id = GetParam();
    ui::Dialog dlg(id);
    run([&] { dlg.doModal(); },
        [&] {
            ASSERT_TRUE(waitUntil([&] { return dlg.isCreated() && backend->widgetOf(dlg) != nullptr; }));
            // Taken before the captions are checked, so a dialog that fails has its picture too.
            QImage shot = screenshot(dlg, "dialog_" + std::to_string(id) + ".png");
            EXPECT_FALSE(shot.isNull());
            // Widgets may be touched only on Qt's own thread, so the faults are collected there as
            // plain strings and judged outside.
            std::vector<std::string> faults = ui::onUi([&] {
                std::vector<std::string> found;
                for (QWidget* w : backend->widgetOf(dlg)->findChildren<QWidget*>()) {
                    // The search also finds the inner parts Qt builds into its widgets; only those
                    // named as controls are measured.
                    if (!w->objectName().startsWith("control_")) continue;
                    if (std::string m = misfit(*w); !m.empty()) found.push_back(m);
                }
                return found;
            });
            std::string list;
            for (const std::string& f : faults) list += "\n  dialog " + std::to_string(id) + ": " + f;
            EXPECT_TRUE(faults.empty()) << list;
            ui::onUi([&] { dlg.endDialog(ui::IDCANCEL); });
        });
}

INSTANTIATE_TEST_SUITE_P(Dialogs, LiveLayout, ::testing::ValuesIn(registeredDialogs()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "dialog_" + std::to_string(info.param);
                         });

}  // namespace
