#include "ui/qt/ControlWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOption>
#include <QStylePainter>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "ui/Control.h"
#include "ui/Mnemonics.h"
#include "ui/PropertySheet.h"
#include "ui/UserInput.h"
#include "ui/Window.h"
#include "ui/qt/PictureBitmaps.h"
#include "ui/qt/WindowWidget.h"

namespace ui::qt {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
QColor qc(Color c) {
    return QColor(c.r, c.g, c.b);
}

// Runs a user action on the control's window unless the window has gone meanwhile (a handler
// may end the dialog while Qt is still delivering the signal).
template <class F>
void act(QPointer<WindowWidget> owner, Control* c, F&& f) {
    if (!owner) return;
    WindowWidget* w = owner.data();
    if (!w->controlWidget(c->id()) || !w->attached()) return;
    f(w->window());
    // A refused action (disabled, under a modal dialog) must not leave the widget changed.
    if (owner && owner->attached()) {
        if (QWidget* widget = owner->controlWidget(c->id())) syncControlWidget(*c, *widget);
    }
}

// The two arrows of an up-down control.
class UpDownWidget : public QWidget {
  public:
    UpDownWidget(QWidget* parent, const std::function<void(int)>& step) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (int delta : {+1, -1}) {
            auto* b = new QToolButton(this);
            // The arrows take clicks, not the keyboard: an up-down control is no Tab stop.
            b->setFocusPolicy(Qt::NoFocus);
            b->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setAutoRepeat(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            QObject::connect(b, &QToolButton::clicked, this, [step, delta] { step(delta); });
            layout->addWidget(b);
        }
    }
};

// The tab control of a page area: a frame with one tab per page, the active one current. Pages
// change only under the program's control, so the tabs show the state and take no clicks.
class TabStripWidget : public QFrame {
  public:
    explicit TabStripWidget(QWidget* parent) : QFrame(parent), tabs_(new QTabBar(this)) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        tabs_->setObjectName("tabs");
        tabs_->setDrawBase(false);
        tabs_->setExpanding(false);
        tabs_->setAttribute(Qt::WA_TransparentForMouseEvents);
        tabs_->setFocusPolicy(Qt::NoFocus);
    }
    void sync(const PropertySheet* sheet) {
        QStringList texts;
        int active = -1;
        if (sheet) {
            for (int i = 0; i < sheet->pageCount(); ++i) {
                const PropertyPage* page = sheet->page(i);
                const DialogTemplate* t = page ? findTemplate(page->templateId()) : nullptr;
                // QTabBar reads the '&' mnemonics as the platform does.
                texts << QString::fromStdString(t ? t->caption : std::string());
            }
            active = sheet->activeIndex();
        }
        while (tabs_->count() > texts.size()) tabs_->removeTab(tabs_->count() - 1);
        for (int i = 0; i < texts.size(); ++i) {
            if (i < tabs_->count()) {
                tabs_->setTabText(i, texts[i]);
            } else {
                tabs_->addTab(texts[i]);
            }
        }
        if (active >= 0 && active < tabs_->count()) tabs_->setCurrentIndex(active);
        tabs_->setGeometry(0, 0, std::min(width(), tabs_->sizeHint().width()), tabs_->sizeHint().height());
    }

  private:
    QTabBar* tabs_;
};

// A control's own font at its cell height: the em is scaled so that ascent plus descent make
// the cell, as the drawing layer and the layout check do.
QFont controlFont(const Font& f) {
    QFont font(q(screenFace(f.face)));
    font.setBold(f.bold);
    font.setPixelSize(100);
    const QFontMetricsF probe(font);
    const double cell = probe.ascent() + probe.descent();
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(cell > 0 ? 100.0 * f.height / cell : f.height))));
    return font;
}

void applyFont(Control& c, QWidget& widget) {
    if (std::optional<Font> f = c.font()) {
        widget.setFont(controlFont(*f));
    } else if (widget.testAttribute(Qt::WA_SetFont)) {
        // Back to the dialog's font: an empty font resolves against the window's.
        widget.setFont(QFont());
    }
}

// The colours a control is drawn in are the dialog's answer at the moment it is drawn: its colour
// hook reads the dialog's own state, which changes without the control changing, so every paint
// asks it again, as the platform asks the dialog before it draws a control.
class PaintColours {
  public:
    PaintColours(Control& c, WindowWidget& owner) : control_(&c), owner_(&owner) {}

    // Puts the hook's text colour into the palette a paint uses and fills the control with the
    // dialog's brush where it gives one of its own. A disabled control keeps the platform's
    // disabled text colour, whatever the dialog asks. A window that is going keeps the palette.
    void apply(QWidget& widget, QPainter& painter, QPalette& palette) const {
        if (!owner_ || !owner_->attached()) return;
        const CtlColor colors = control_->owner().controlColors(control_);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText, qc(colors.textColor));
            palette.setColor(group, QPalette::Text, qc(colors.textColor));
        }
        if (!colors.transparent && !(colors.brush == control_->owner().backgroundColor()))
            painter.fillRect(widget.rect(), qc(colors.brush));
    }

    // Drawn as disabled only when the control itself is: a disabled page or dialog takes no
    // input, but its texts keep their colours, as on the platform the dialogs are written for.
    void drawnState(QStyleOption& option) const {
        if (!owner_ || !owner_->attached()) return;
        const bool enabled = control_->isEnabled();
        option.state.setFlag(QStyle::State_Enabled, enabled);
        if (!enabled)
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        else if (option.palette.currentColorGroup() == QPalette::Disabled)
            option.palette.setCurrentColorGroup(QPalette::Active);
    }

  private:
    Control* control_;
    // The control lives while its window is attached.
    QPointer<WindowWidget> owner_;
};

// The style's focus mark over a rectangle of the widget, where the widget's own drawing shows
// none: a push button whose default look is the look the style gives focus. The style shows it
// once the keyboard has moved the focus, as its own marks.
void drawFocusMark(QWidget& widget, QPainter& painter, const QRect& r) {
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = r;
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}

// A push button, drawn by the style, with the focus mark inside its frame while it has the focus.
class PushButtonWidget : public QPushButton {
  public:
    explicit PushButtonWidget(QWidget* parent) : QPushButton(parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        painter.drawControl(QStyle::CE_PushButton, option);
        if (option.state & QStyle::State_HasFocus)
            drawFocusMark(*this, painter,
                          style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this));
    }
};

// A text or list in a scrolled frame. The style marks the focus of its text fields on their
// frame and draws a scrolled frame alike with or without it, so while it has the focus its frame
// is drawn as the style draws a text field's with the focus.
template <class Base>
class FramedFocus : public Base {
  public:
    using Base::Base;

  protected:
    bool event(QEvent* e) override {
        // The frame is painted on the widget itself; its view is a child within it.
        const bool handled = Base::event(e);
        if (e->type() == QEvent::Paint && this->hasFocus()) {
            QPainter painter(this);
            QStyleOptionFrame option;
            option.initFrom(this);
            option.lineWidth = this->frameWidth();
            option.state |= QStyle::State_HasFocus | QStyle::State_Sunken;
            this->style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
        }
        return handled;
    }
};
using ListBoxWidget = FramedFocus<QListWidget>;
using ListViewWidget = FramedFocus<QTreeWidget>;

// A multi-line edit or rich edit. Tab moves on to the next control, as in a dialog; Enter is the
// dialog's unless the edit starts new lines with it.
class TextEditWidget : public FramedFocus<QTextEdit> {
  public:
    TextEditWidget(QWidget* parent, bool takesEnter)
        : FramedFocus<QTextEdit>(parent), takesEnter_(takesEnter) {
        setTabChangesFocus(true);
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!takesEnter_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
            e->ignore();  // on to the dialog
            return;
        }
        QTextEdit::keyPressEvent(e);
    }

  private:
    bool takesEnter_;
};

// A static text, drawn as a plain label in the colours of the paint.
class StaticWidget : public QLabel {
  public:
    StaticWidget(Control& c, WindowWidget& owner) : QLabel(&owner), colours_(c, owner) {
        setTextFormat(Qt::PlainText);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        colours_.apply(*this, painter, option.palette);
        colours_.drawnState(option);
        const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        style()->drawItemText(&painter, contentsRect(), flags, option.palette,
                              option.state & QStyle::State_Enabled, text(), QPalette::WindowText);
    }

  private:
    PaintColours colours_;
};

// A check box or radio button, drawn by the style in the colours of the paint.
template <class Base, QStyle::ControlElement kElement>
class ColouredButton : public Base {
  public:
    ColouredButton(Control& c, WindowWidget& owner) : Base(&owner), colours_(c, owner) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        this->initStyleOption(&option);
        colours_.apply(*this, painter, option.palette);
        colours_.drawnState(option);
        painter.drawControl(kElement, option);
    }

  private:
    PaintColours colours_;
};
using CheckBoxWidget = ColouredButton<QCheckBox, QStyle::CE_CheckBox>;
using RadioButtonWidget = ColouredButton<QRadioButton, QStyle::CE_RadioButton>;

void syncItems(Control& c, QComboBox& box) {
    if (box.count() != c.count()) {
        box.clear();
        for (int i = 0; i < c.count(); ++i) box.addItem(q(c.itemText(i)));
    } else {
        for (int i = 0; i < c.count(); ++i) box.setItemText(i, q(c.itemText(i)));
    }
    box.setCurrentIndex(c.curSel());
}

void syncItems(Control& c, QListWidget& list) {
    if (list.count() != c.count()) {
        list.clear();
        for (int i = 0; i < c.count(); ++i) list.addItem(q(c.itemText(i)));
    } else {
        for (int i = 0; i < c.count(); ++i) list.item(i)->setText(q(c.itemText(i)));
    }
    list.setCurrentRow(c.curSel());
}

void syncItems(Control& c, QTreeWidget& tree) {
    const bool newColumns = tree.columnCount() != std::max(1, c.columnCount());
    tree.setColumnCount(std::max(1, c.columnCount()));
    QStringList headings;
    for (int i = 0; i < c.columnCount(); ++i) headings << q(c.columnHeading(i));
    tree.setHeaderLabels(headings);
    // The program's widths when its columns are made; later the technician may drag them.
    if (newColumns) {
        for (int i = 0; i < c.columnCount(); ++i) tree.setColumnWidth(i, c.columnWidth(i));
    }
    while (tree.topLevelItemCount() > c.itemCount())
        delete tree.takeTopLevelItem(tree.topLevelItemCount() - 1);
    while (tree.topLevelItemCount() < c.itemCount()) tree.addTopLevelItem(new QTreeWidgetItem);
    for (int row = 0; row < c.itemCount(); ++row) {
        QTreeWidgetItem* item = tree.topLevelItem(row);
        for (int col = 0; col < c.columnCount(); ++col) item->setText(col, q(c.itemText(row, col)));
    }
    if (c.curSel() >= 0 && c.curSel() < tree.topLevelItemCount())
        tree.setCurrentItem(tree.topLevelItem(c.curSel()));
}

}  // namespace

QWidget* createControlWidget(Control& c, WindowWidget& owner) {
    QPointer<WindowWidget> guard(&owner);
    Control* ctl = &c;
    const int id = c.id();
    QWidget* widget = nullptr;
    switch (c.kind()) {
        case ControlKind::PushButton: {
            auto* b = new PushButtonWidget(&owner);
            QObject::connect(b, &QPushButton::clicked, b,
                             [guard, ctl, id] { act(guard, ctl, [id](Window& w) { input::click(w, id); }); });
            widget = b;
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            QAbstractButton* b = c.kind() == ControlKind::CheckBox
                                     ? static_cast<QAbstractButton*>(new CheckBoxWidget(c, owner))
                                     : new RadioButtonWidget(c, owner);
            // The layer decides the new state (radio groups included); the widget only mirrors it.
            b->setAutoExclusive(false);
            QObject::connect(b, &QAbstractButton::clicked, b,
                             [guard, ctl, id] { act(guard, ctl, [id](Window& w) { input::click(w, id); }); });
            widget = b;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::RichEdit: {
            const bool multi = (c.style() & style::MultiLine) || c.kind() == ControlKind::RichEdit;
            if (multi) {
                auto* e = new TextEditWidget(&owner, c.takesEnter());
                e->setAcceptRichText(false);
                QObject::connect(e, &QTextEdit::textChanged, e, [guard, ctl, id, e] {
                    std::string text = e->toPlainText().replace("\n", "\r\n").toStdString();
                    if (text == ctl->text()) return;
                    act(guard, ctl, [id, text](Window& w) { input::type(w, id, text); });
                });
                widget = e;
            } else {
                auto* e = new QLineEdit(&owner);
                QObject::connect(e, &QLineEdit::textEdited, e, [guard, ctl, id](const QString& t) {
                    act(guard, ctl, [id, text = t.toStdString()](Window& w) { input::type(w, id, text); });
                });
                widget = e;
            }
            break;
        }
        case ControlKind::Static: {
            auto* l = new StaticWidget(c, owner);
            l->setAlignment((c.style() & style::Centered) ? Qt::AlignHCenter | Qt::AlignTop
                                                          : Qt::AlignLeft | Qt::AlignTop);
            l->setWordWrap(true);
            widget = l;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(&owner);
            break;
        case ControlKind::ComboBox: {
            auto* box = new QComboBox(&owner);
            QObject::connect(box, &QComboBox::activated, box, [guard, ctl, id](int index) {
                act(guard, ctl, [id, index](Window& w) { input::select(w, id, index); });
            });
            widget = box;
            break;
        }
        case ControlKind::ListBox: {
            auto* list = new ListBoxWidget(&owner);
            QObject::connect(list, &QListWidget::currentRowChanged, list, [guard, ctl, id](int row) {
                if (row >= 0) act(guard, ctl, [id, row](Window& w) { input::select(w, id, row); });
            });
            QObject::connect(list, &QListWidget::itemDoubleClicked, list, [guard, ctl, id] {
                act(guard, ctl, [id](Window& w) { input::doubleClick(w, id); });
            });
            widget = list;
            break;
        }
        case ControlKind::ListView: {
            auto* tree = new ListViewWidget(&owner);
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
            tree->header()->setStretchLastSection(false);
            QObject::connect(tree, &QTreeWidget::itemClicked, tree,
                             [guard, ctl, id, tree](QTreeWidgetItem* item) {
                                 int row = tree->indexOfTopLevelItem(item);
                                 act(guard, ctl, [id, row](Window& w) { input::select(w, id, row); });
                             });
            widget = tree;
            break;
        }
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(&owner);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        case ControlKind::UpDown:
            widget = new UpDownWidget(&owner, [guard, ctl, id](int delta) {
                act(guard, ctl, [id, delta](Window& w) { input::spin(w, id, delta); });
            });
            break;
        case ControlKind::Picture: {
            // A bitmap at its own size from the top-left corner; without one, nothing shows.
            // A bitmap given from code takes the resource's place (syncControlWidget).
            auto* picture = new QLabel(&owner);
            picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const QImage bitmap = pictureBitmap(c.imageId());
            if (!bitmap.isNull()) picture->setPixmap(QPixmap::fromImage(bitmap));
            picture->setProperty("picture", true);
            picture->setProperty("bitmapCount", 0);
            widget = picture;
            break;
        }
        case ControlKind::TabStrip:
            widget = new TabStripWidget(&owner);
            break;
        case ControlKind::OwnerDrawn:
            return nullptr;
    }
    widget->setObjectName(QString("control_%1").arg(id));
    // Only the kinds that take the keyboard focus are Tab stops or take it with a click.
    if (!c.takesFocus()) widget->setFocusPolicy(Qt::NoFocus);
    if (c.kind() == ControlKind::GroupBox || c.kind() == ControlKind::TabStrip) widget->lower();
    syncControlWidget(c, *widget);
    return widget;
}

void syncControlWidget(Control& c, QWidget& widget) {
    QSignalBlocker quiet(&widget);
    // The font first: a drop-down list's closed height is measured in it.
    if (c.kind() != ControlKind::RichEdit) applyFont(c, widget);
    Rect r = c.rect();
    int height = r.height();
    // A drop-down list's rectangle includes its dropped list; the closed box is one line high.
    if (c.kind() == ControlKind::ComboBox) height = std::min(height, widget.sizeHint().height());
    widget.setGeometry(r.left, r.top, r.width(), height);
    widget.setEnabled(c.isEnabled());
    widget.setVisible(c.isVisible());
    const std::string text = c.text();
    if (auto* b = qobject_cast<QAbstractButton*>(&widget)) {
        if (b->text() != q(text)) b->setText(q(text));
        if (b->isCheckable() || qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            b->setCheckable(true);
            b->setChecked(c.check() != 0);
        }
        if (auto* push = qobject_cast<QPushButton*>(b)) push->setDefault(c.showsAsDefault());
    } else if (c.kind() == ControlKind::Picture) {
        // A picture has no text; it shows a new bitmap when code has given one.
        if (auto* picture = qobject_cast<QLabel*>(&widget);
            picture && picture->property("bitmapCount").toInt() != c.bitmapCount()) {
            picture->setProperty("bitmapCount", c.bitmapCount());
            const Bitmap given = c.bitmap();
            if (given.valid()) {
                const std::span<const unsigned char> bits = given.bits();
                const QImage image(bits.data(), given.width(), given.height(), given.stride(),
                                   QImage::Format_ARGB32_Premultiplied);
                picture->setPixmap(QPixmap::fromImage(image.copy()));
            } else {
                picture->setPixmap(QPixmap::fromImage(pictureBitmap(c.imageId())));
            }
        }
    } else if (auto* tabs = dynamic_cast<TabStripWidget*>(&widget)) {
        tabs->sync(dynamic_cast<const PropertySheet*>(&c.owner()));
    } else if (auto* l = qobject_cast<QLabel*>(&widget)) {
        l->setText(QString::fromLatin1(ui::withoutMnemonics(text).c_str()));
    } else if (auto* g = qobject_cast<QGroupBox*>(&widget)) {
        g->setTitle(q(text));
    } else if (auto* e = qobject_cast<QLineEdit*>(&widget)) {
        if (e->text() != q(text)) e->setText(q(text));
        e->setReadOnly(c.style() & style::ReadOnly);
    } else if (auto* e = qobject_cast<QTextEdit*>(&widget)) {
        // The layer's lines end in CR LF; Qt's in LF.
        QString shown = q(text).replace("\r\n", "\n");
        if (e->toPlainText() != shown) {
            if (c.kind() == ControlKind::RichEdit) {
                // Replaced whole on every refresh (the status text): the view stays where the
                // technician scrolled it, the top by default.
                const int scrolled = e->verticalScrollBar()->value();
                e->setPlainText(shown);
                e->verticalScrollBar()->setValue(scrolled);
            } else {
                e->setPlainText(shown);
                e->moveCursor(QTextCursor::End);
            }
        }
        e->setReadOnly(c.style() & style::ReadOnly);
        if (c.kind() == ControlKind::RichEdit) {
            CharFormat f = c.defaultCharFormat();
            QFont font(q(screenFace(f.face)));
            font.setPointSizeF(f.heightTwips / 20.0);
            font.setBold(f.bold);
            e->setFont(font);
            // Tab stops every half inch, so the report's columns line up.
            e->setTabStopDistance(48);
            QPalette p = e->palette();
            p.setColor(QPalette::Text, qc(f.textColor));
            p.setColor(QPalette::Base, qc(c.backgroundColor()));
            e->setPalette(p);
        }
    } else if (auto* box = qobject_cast<QComboBox*>(&widget)) {
        syncItems(c, *box);
    } else if (auto* list = qobject_cast<QListWidget*>(&widget)) {
        syncItems(c, *list);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(&widget)) {
        syncItems(c, *tree);
    } else if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
        bar->setRange(c.rangeLow(), std::max(c.rangeLow(), c.rangeHigh()));
        bar->setValue(c.pos());
    }
}

}  // namespace ui::qt
