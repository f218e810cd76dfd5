#include "linux/qt/panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "desktop/screens/settings_screen.h"
#include "linux/qt/picture_widget.h"

namespace quillimar::linux_qt {

namespace {
constexpr int ok_command = 1;
}

Panel::Panel(QWidget* parent, const std::vector<desktop::ScreenControl>& controls, Layout layout,
             ControlSignals hooks)
    : QWidget(parent), layout_(std::move(layout)) {
  for (const auto& c : controls) {
    QWidget* widget = make_control(this, c, hooks);
    controls_[c.id] = {widget, c.kind};
    order_.push_back(c.id);
    if (c.kind == desktop::ControlKind::picture) picture_ = static_cast<PictureWidget*>(widget);
    if (c.kind == desktop::ControlKind::default_button) default_button_ = c.id;
  }
  apply(desktop::whole(controls));
}

void Panel::apply(const std::vector<desktop::ControlChange>& changes) {
  for (const auto& change : changes)
    if (const Made* made = find(change.id)) apply_change(*made, change);
}

QSize Panel::lay_out() {
  WidgetMeasurer measurer(controls_);
  const desktop::WindowLayout layout = layout_(measurer);
  place_controls(controls_, layout);
  resize(layout.client_width, layout.client_height);
  return {layout.client_width, layout.client_height};
}

const Made* Panel::find(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : &found->second;
}

desktop::SettingsForm Panel::read_settings_form() const {
  namespace sid = desktop::settings_ids;
  const auto checked = [&](int id) {
    const Made* made = find(id);
    return made != nullptr && static_cast<QCheckBox*>(made->widget)->isChecked();
  };
  desktop::SettingsForm form;
  if (const Made* name = find(sid::name)) form.name = control_text(*name);
  form.start_at_login = checked(sid::start_at_login);
  form.open_folder = checked(sid::open_folder);
  form.fast = checked(sid::fast);
  form.auto_update = checked(sid::auto_update);
  if (const Made* list = find(sid::language))
    form.language_item = std::max(static_cast<QComboBox*>(list->widget)->currentIndex(), 0);
  return form;
}

int Panel::enter_command() const {
  for (const auto& [id, made] : controls_) {
    const bool push = made.kind == desktop::ControlKind::button || made.kind == desktop::ControlKind::default_button;
    if (push && made.widget->hasFocus()) return id;
  }
  return default_button_ != 0 ? default_button_ : ok_command;
}

void Panel::focus_first_control() {
  for (int id : order_) {
    QWidget* widget = controls_.at(id).widget;
    if (widget->focusPolicy() & Qt::TabFocus && widget->isVisibleTo(this) && widget->isEnabled()) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace quillimar::linux_qt
