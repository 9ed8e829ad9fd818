#pragma once
// A headless stand-in for the main dialog in a page's tests: a host dialog with the page in its
// page area, which records the application messages it listens for (the template's arguments)
// as the page sends them.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "ui/Dialog.h"
#include "ui/PropertySheet.h"
#include "ui/Template.h"
#include "ui/headless/Session.h"

namespace tbtest {

inline constexpr int kPageHostDialog = 9301;

template <unsigned... Listened>
class PageHost : public ui::Dialog {
  public:
    struct Message {
        unsigned msg;
        ui::WParam wParam;
        ui::LParam lParam;
        bool operator==(const Message&) const = default;
    };
    PageHost() : ui::Dialog(kPageHostDialog) { (onMessage(Listened, &PageHost::record<Listened>), ...); }

    // The host's template, large enough for a page; once for a suite.
    static void registerTemplate() {
        ui::DialogTemplate t;
        t.id = kPageHostDialog;
        t.caption = "Host";
        t.cx = 200;
        t.cy = 340;
        ui::registerTemplate(t);
    }
    // Opens the host on the session with the page in its page area. Boxes are answered with OK.
    void open(ui::headless::Session& session, ui::PropertyPage& page) {
        session.robot().setAutoAnswer(ui::IDOK);
        session.start([this] { doModal(); });
        ASSERT_TRUE(session.robot().waitUntil([this] { return isCreated(); }));
        session.onUi([&] {
            sheet.addPage(page);
            sheet.create(this, {0, 0});
            sheet.setActivePage(0);
        });
        session.robot().settle();
    }
    // Closes the page area and the host, when it was opened; boxes on the way are answered OK.
    void close(ui::headless::Session& session) {
        session.robot().setAutoAnswer(ui::IDOK);
        if (isCreated()) {
            session.onUi([this] {
                sheet.destroy();
                endDialog(ui::IDCANCEL);
            });
            session.robot().waitUntil([&] { return session.finished(); });
        }
    }
    // Every message the page sent, in order.
    std::vector<Message> messages() {
        std::lock_guard guard(lock_);
        return log_;
    }

    ui::PropertySheet sheet;

  private:
    template <unsigned Msg>
    ui::LResult record(ui::WParam w, ui::LParam l) {
        std::lock_guard guard(lock_);
        log_.push_back({Msg, w, l});
        return 0;
    }
    std::mutex lock_;
    std::vector<Message> log_;
};

}  // namespace tbtest
