#pragma once
// The native widget of each control kind, and how it is kept in step with the layer's control.
#include <QPointer>
#include <QWidget>

namespace ui {
class Control;
}

namespace ui::qt {

class WindowWidget;

// Makes the widget for a control (nullptr for an owner-drawn area: the window's surface shows
// there) and wires the user's actions to the layer's input.
QWidget* createControlWidget(Control& c, WindowWidget& owner);
// Copies the control's whole state into its widget, without raising notifications.
void syncControlWidget(Control& c, QWidget& widget);

}  // namespace ui::qt
