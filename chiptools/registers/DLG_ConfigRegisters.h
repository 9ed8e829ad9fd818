#pragma once
// The register view (dialog 232): the chip's register view copy as four read-only tables,
// refreshed every 500 ms while it changes. It never talks to the chip.
#include "chiptools/common/ChipGlobals.h"
#include "ui/Dialog.h"

class DLG_ConfigRegisters : public ui::Dialog {
  public:
    explicit DLG_ConfigRegisters(ui::Window* parent = nullptr);

    bool OnInitDialog() override;
    void OnTimer(int id);
    // Rewrites every row from g_sxRegisterView unless it still equals the snapshot and force is
    // false.
    void ShowRegisterImage(bool force);

    static constexpr int kRefreshTimer = 1;
    static constexpr unsigned kRefreshMs = 500;

  private:
    // Taken when the dialog opens and never renewed, so once the view has changed every tick
    // rewrites the rows.
    SxRegisterImage m_snapshot{};
};
