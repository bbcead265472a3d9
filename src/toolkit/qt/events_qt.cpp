// The forms' events: presses and releases, keys, close requests and
// resizes become the program's events; repaints are left to paint_qt.cpp.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyleHints>
#include <QWindow>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

bool FormWidget::event(QEvent* e) {
  if (e->type() == kPaintDirect) {
    PaintDirect();
    return true;
  }
  // Qt's own repaint would make its window-sized backing store.
  if (form_->impl().direct &&
      (e->type() == QEvent::UpdateRequest || e->type() == QEvent::UpdateLater))
    return true;
  return QWidget::event(e);
}

// Qt announces the window as shown by an expose of its own, and would answer
// it by painting through its backing store.
bool FormWidget::eventFilter(QObject* watched, QEvent* e) {
  if (form_->impl().direct && watched == windowHandle() &&
      (e->type() == QEvent::Expose || e->type() == QEvent::Paint)) {
    RepaintForm(this, e->type() == QEvent::Paint ? static_cast<QPaintEvent*>(e)->region()
                                                 : QRegion(rect()));
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool FormWidget::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  const auto& direct = form_->impl().direct;
  if (direct && type == QByteArrayLiteral("xcb_generic_event_t") && direct->Filter(message))
    return true;
  return QWidget::nativeEvent(type, message, result);
}

static int ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return tk::kLeftButton;
    case Qt::RightButton:
      return tk::kRightButton;
    case Qt::MiddleButton:
      return tk::kMiddleButton;
    default:
      return 0;
  }
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  Pressed(ButtonOf(e->button()), e->modifiers(), e->position());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  Released(ButtonOf(e->button()), e->position().toPoint());
}

void FormWidget::Pressed(int button, Qt::KeyboardModifiers modifiers, QPointF native) {
  if (button == 0) {
    tk::detail::Clicks().Cancel();
    return;
  }
  const QPoint at = native.toPoint() + QPoint(0, form_->impl().strip_top);
  tk::detail::Clicks().Press(*form_, button, at.x(), at.y());
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  const float x = static_cast<float>(native.x() * Tppx());
  const float y = static_cast<float>(at.y() * Tppy());
  tk::Form* form = form_;
  Guard([&] { form->MouseDown(button, shift, x, y); });
}

void FormWidget::Released(int button, QPoint native) {
  const QPoint at = native + QPoint(0, form_->impl().strip_top);
  const int slop = QGuiApplication::styleHints()->startDragDistance();
  if (!tk::detail::Clicks().Release(*form_, button, at.x(), at.y(), {slop, slop})) return;
  tk::Form* form = form_;
  Guard([&] { form->Click(); });
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
  using tk::detail::DialogKey;
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool esc = e->key() == Qt::Key_Escape;
  if ((enter || esc) &&
      tk::detail::PressDialogKey(*form_, enter ? DialogKey::Enter : DialogKey::Esc))
    return;
  QWidget::keyPressEvent(e);
}

void FormWidget::closeEvent(QCloseEvent* e) {
  // The program decides about its windows itself.
  e->ignore();
  tk::detail::CloseRequested(*form_, form_->impl().border);
}

void FormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (WindowRecord* w = WindowFromHandle(form_->hwnd()); w && w->shape) ApplyShape(*w, false);
}

}  // namespace pelto::tk::qt
