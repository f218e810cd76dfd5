#include "linux/qt/control_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "core/i18n/i18n.h"
#include "linux/qt/picture_widget.h"
#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {

namespace {

using desktop::ControlKind;

constexpr int code_box_limit = 80;
constexpr int visible_languages = 10;

// A label whose one line is shortened in the middle when it does not fit, as a path is.
class PathLabel final : public QLabel {
 public:
  explicit PathLabel(QWidget* parent) : QLabel(parent) {}
  void set_full_text(const QString& text) {
    full_ = text;
    setToolTip(text);
    shorten();
  }
  const QString& full_text() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    shorten();
  }

 private:
  void shorten() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, width())); }
  QString full_;
};

// A check box whose label wraps onto the lines the layout measured for it, as a multi-line
// check box does on Windows; QCheckBox draws one line, clipped.
class WrappingCheckBox final : public QCheckBox {
 public:
  explicit WrappingCheckBox(QWidget* parent) : QCheckBox(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString label = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    const QRect area = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.drawItemText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                         palette(), isEnabled(), label, QPalette::WindowText);
  }
};

QColor text_colour(int id) {
  if (id >= 2000 && id < 3000) return {92, 95, 99};
  if (id >= 3000 && id < 4000) return {179, 39, 42};
  return {27, 27, 27};
}

void give_colour(QWidget* widget, int id) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text_colour(id));
  widget->setPalette(palette);
}

QLabel* make_label(QWidget* parent, Qt::Alignment alignment) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(alignment | Qt::AlignTop);
  return label;
}

// A button's label shows an ampersand as it is, never as a keyboard hint.
QString button_label(const std::string& text) { return qstring(text).replace(QLatin1Char('&'), QLatin1String("&&")); }

QWidget* make_widget(QWidget* parent, const desktop::ScreenControl& c, const ControlSignals& hooks) {
  const int id = c.id;
  switch (c.kind) {
    case ControlKind::text: return make_label(parent, Qt::AlignLeading);
    case ControlKind::centred_text: return make_label(parent, Qt::AlignHCenter);
    case ControlKind::path_text: {
      auto* label = new PathLabel(parent);
      label->setTextFormat(Qt::PlainText);
      // A path reads left to right in every language, from the window's leading edge.
      label->setLayoutDirection(Qt::LeftToRight);
      const bool right_to_left = QGuiApplication::layoutDirection() == Qt::RightToLeft;
      label->setAlignment((right_to_left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
      return label;
    }
    case ControlKind::edit: return new QLineEdit(parent);
    case ControlKind::code_box: {
      auto* box = new QLineEdit(parent);
      box->setAlignment(Qt::AlignCenter);
      box->setMaxLength(code_box_limit);
      box->setPlaceholderText(QStringLiteral("XXXX-XXXX"));
      // A code reads left to right in every language.
      box->setLayoutDirection(Qt::LeftToRight);
      QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& typed) {
        const QString upper = typed.toUpper();
        if (upper == typed) return;
        const int caret = box->cursorPosition();
        box->setText(upper);
        box->setCursorPosition(caret);
      });
      QObject::connect(box, &QLineEdit::textChanged, box, [hooks] { hooks.code_edited(); });
      return box;
    }
    case ControlKind::message_text: {
      auto* box = new QPlainTextEdit(parent);
      box->setReadOnly(true);
      return box;
    }
    case ControlKind::button:
    case ControlKind::default_button: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);
      button->setDefault(c.kind == ControlKind::default_button);
      QObject::connect(button, &QPushButton::clicked, button, [hooks, id] { hooks.command(id); });
      return button;
    }
    case ControlKind::checkbox: {
      auto* box = new WrappingCheckBox(parent);
      QObject::connect(box, &QCheckBox::clicked, box, [hooks, id] { hooks.command(id); });
      return box;
    }
    case ControlKind::language_list: {
      auto* list = new QComboBox(parent);
      list->setMaxVisibleItems(visible_languages);
      for (const auto& item : c.items) list->addItem(qstring(item));
      return list;
    }
    case ControlKind::picture: return new PictureWidget(parent);
  }
  return make_label(parent, Qt::AlignLeading);
}

}  // namespace

QWidget* make_control(QWidget* parent, const desktop::ScreenControl& control, const ControlSignals& hooks) {
  QWidget* widget = make_widget(parent, control, hooks);
  widget->setObjectName(QString::number(control.id));
  give_colour(widget, control.id);
  give_font(widget, control.font);
  return widget;
}

void give_font(QWidget* widget, desktop::FontRole role) {
  QFont font = QGuiApplication::font();
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
  switch (role) {
    case desktop::FontRole::body: break;
    case desktop::FontRole::semibold: font.setWeight(QFont::DemiBold); break;
    case desktop::FontRole::heading:
      font.setWeight(QFont::DemiBold);
      font.setPointSizeF(size * 3 / 2);
      break;
    case desktop::FontRole::small: font.setPointSizeF(size * 11 / 12); break;
    case desktop::FontRole::title:
      font.setWeight(QFont::Bold);
      font.setPointSizeF(size * 9 / 4);
      break;
  }
  widget->setFont(font);
}

void set_control_text(const Made& made, const std::string& text) {
  QWidget* w = made.widget;
  switch (made.kind) {
    case ControlKind::text:
    case ControlKind::centred_text: static_cast<QLabel*>(w)->setText(qstring(text)); return;
    case ControlKind::path_text: static_cast<PathLabel*>(w)->set_full_text(qstring(text)); return;
    case ControlKind::edit:
    case ControlKind::code_box: {
      auto* box = static_cast<QLineEdit*>(w);
      if (box->text() != qstring(text)) box->setText(qstring(text));
      return;
    }
    case ControlKind::message_text: static_cast<QPlainTextEdit*>(w)->setPlainText(qstring(text)); return;
    case ControlKind::button:
    case ControlKind::default_button:
    case ControlKind::checkbox: static_cast<QAbstractButton*>(w)->setText(button_label(text)); return;
    case ControlKind::language_list: return;
    case ControlKind::picture: static_cast<PictureWidget*>(w)->set_text(qstring(text)); return;
  }
}

std::string control_text(const Made& made) {
  QWidget* w = made.widget;
  switch (made.kind) {
    case ControlKind::text:
    case ControlKind::centred_text: return utf8(static_cast<QLabel*>(w)->text());
    case ControlKind::path_text: return utf8(static_cast<PathLabel*>(w)->full_text());
    case ControlKind::edit:
    case ControlKind::code_box: return utf8(static_cast<QLineEdit*>(w)->text());
    case ControlKind::message_text: return utf8(static_cast<QPlainTextEdit*>(w)->toPlainText());
    case ControlKind::button:
    case ControlKind::default_button:
    case ControlKind::checkbox:
      return utf8(static_cast<QAbstractButton*>(w)->text().replace(QLatin1String("&&"), QLatin1String("&")));
    case ControlKind::language_list: return utf8(static_cast<QComboBox*>(w)->currentText());
    case ControlKind::picture: return utf8(static_cast<PictureWidget*>(w)->text());
  }
  return {};
}

void set_control_shown(QWidget* widget, bool shown) {
  // Hidden until the window shows: what counts is whether it is meant to be seen.
  widget->setVisible(shown);
}

void apply_change(const Made& made, const desktop::ControlChange& change) {
  if (change.text) set_control_text(made, *change.text);
  if (change.checked && made.kind == ControlKind::checkbox) static_cast<QCheckBox*>(made.widget)->setChecked(*change.checked);
  if (change.selected && made.kind == ControlKind::language_list)
    static_cast<QComboBox*>(made.widget)->setCurrentIndex(*change.selected);
  if (change.enabled) made.widget->setEnabled(*change.enabled);
  if (change.shown) set_control_shown(made.widget, *change.shown);
}

namespace {

QString measured_text(const Made& made) {
  QString text = qstring(control_text(made));
  return text.isEmpty() ? QStringLiteral("X") : text;
}

}  // namespace

int WidgetMeasurer::wrapped_text_height(int id, int width_px) {
  const Made& made = controls_.at(id);
  const QFontMetrics metrics(made.widget->font());
  const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width_px, 1), 1 << 20),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, measured_text(made));
  return bounds.height();
}

int WidgetMeasurer::one_line_width(int id) {
  const Made& made = controls_.at(id);
  return QFontMetrics(made.widget->font()).horizontalAdvance(measured_text(made));
}

bool WidgetMeasurer::visible(int id) {
  const auto found = controls_.find(id);
  return found != controls_.end() && !found->second.widget->isHidden();
}

QRect placed_rect(const desktop::Rect& r, int client_width, bool right_to_left) {
  const int x = right_to_left ? client_width - r.x - r.width : r.x;
  return {x, r.y, r.width, r.height};
}

void place_controls(const std::map<int, Made>& controls, const desktop::WindowLayout& layout) {
  const bool right_to_left = i18n::current_layout().right_to_left;
  for (const auto& p : layout.placements) {
    const auto found = controls.find(p.id);
    if (found == controls.end()) continue;
    QWidget* widget = found->second.widget;
    // The dropped-down list's height is the list's business; the closed box keeps its own.
    QRect rect = placed_rect(p.rect, layout.client_width, right_to_left);
    if (found->second.kind == ControlKind::language_list) rect.setHeight(widget->sizeHint().height());
    widget->setGeometry(rect);
  }
}

}  // namespace quillimar::linux_qt
