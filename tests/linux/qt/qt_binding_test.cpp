// The Qt binding's own windows, on Qt's offscreen platform: each screen shown from its model,
// the QR code's pixels, the mirrored places of a right-to-left language, and a drop that sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "core/i18n/i18n.h"
#include "core/qrcode/qrcode.h"
#include "desktop/ids.h"
#include "desktop/layout/layout.h"
#include "desktop/screens/connect_screens.h"
#include "desktop/screens/settings_screen.h"
#include "linux/qt/panel.h"
#include "linux/qt/picture_widget.h"
#include "linux/qt/program.h"
#include "linux/qt/progress_window.h"
#include "linux/qt/qt_text.h"

namespace quillimar::linux_qt {
namespace {

namespace ids = desktop::ids;
using engine::Phase;

class QtBinding : public ::testing::Test {
 protected:
  QtBinding() : program_([] {}) {
    i18n::choose_language("en");
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    auto [sender, receiver] = engine::make_channel<engine::EngineMessage>();
    receiver_.emplace(std::move(receiver));
    state().commands = sender;
    state().edition = desktop::Edition::linux_desktop;
    state().engine_events = std::make_shared<desktop::EngineEventQueue>();
    state().log = [](std::string) {};
    state().settings.download_dir = "/downloads";
  }
  ~QtBinding() override { program_.toolkit().destroy_main_window(); }

  desktop::UiState& state() { return program_.state; }
  QtToolkit& toolkit() { return program_.toolkit(); }
  void status(Phase phase, std::optional<std::string> link = std::nullopt) {
    engine::StatusSnapshot s;
    s.phase = phase;
    s.peer_name = "Pixel";
    s.code_link = std::move(link);
    state().engine_events->push(engine::event::Status{s});
    program_.post(desktop::ui_event::EngineEvents{});
  }
  Panel* panel() { return toolkit().window()->panel(); }
  std::string shown_text(int id) {
    const Made* made = panel()->find(id);
    return made == nullptr ? "(none)" : control_text(*made);
  }
  bool shown(int id) { return !panel()->find(id)->widget->isHidden(); }
  std::vector<engine::EngineCommand> commands() {
    std::vector<engine::EngineCommand> out;
    while (auto m = receiver_->try_receive()) out.push_back(std::get<engine::EngineCommand>(m->value));
    return out;
  }

  Program program_;

 private:
  std::optional<engine::Receiver<engine::EngineMessage>> receiver_;
};

TEST_F(QtBinding, HomeShowsItsModelAndTheDropLineWhileConnected) {
  desktop::open_home(state(), toolkit(), true);
  ASSERT_NE(toolkit().window(), nullptr);
  EXPECT_TRUE(toolkit().window()->isVisible());
  EXPECT_EQ(toolkit().window()->windowTitle(), QStringLiteral("Quillimar\u2122"));
  EXPECT_EQ(shown_text(ids::status_line), "Not connected");
  EXPECT_TRUE(shown(ids::show_code));
  EXPECT_FALSE(shown(ids::send_files));
  status(Phase::Connected);
  EXPECT_EQ(shown_text(ids::status_line), "Connected to Pixel");
  EXPECT_EQ(shown_text(ids::how_text), "Drop files here to send them.");
  EXPECT_TRUE(shown(ids::send_files));
  EXPECT_FALSE(shown(ids::show_code));
  // Every shown control lies inside the window.
  const QRect client = toolkit().window()->rect();
  for (const auto& [id, made] : panel()->controls())
    if (!made.widget->isHidden()) EXPECT_TRUE(client.contains(made.widget->geometry())) << id;
}

TEST_F(QtBinding, FilesDroppedOnHomeAreSent) {
  desktop::open_home(state(), toolkit(), true);
  commands();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl(QStringLiteral("https://example.org/x"))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(toolkit().window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(toolkit().window(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  const auto sent = commands();
  ASSERT_EQ(sent.size(), 1u);
  const auto* paths = std::get_if<engine::command::SendPaths>(&sent[0]);
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(paths->paths, (std::vector<std::filesystem::path>{"/tmp/a b.txt"}));
}

TEST_F(QtBinding, TheQrCodeIsDrawnWithWholePixelsPerModule) {
  const std::string link = "https://quillimar.example/qr#v=1&s=DIRECT-AB-Quillimar&p=0123456789abcdef&port=47575";
  status(Phase::ShowingCode, link);
  program_.post(desktop::ui_event::MenuChosen{ids::show_code});
  EXPECT_EQ(shown_text(desktop::connect_ids::note_qr),
            "Your phone joins this computer's Wi-Fi network for a while, so its internet connection may pause.");
  PictureWidget* picture = panel()->picture();
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(picture->has_image());
  const int modules = qrcode::render_image(*qrcode::encode(link)).width;
  const QRectF drawn = picture->image_rect();
  const double scale = drawn.width() / modules;
  EXPECT_GE(scale, 2.0);
  EXPECT_EQ(scale, std::floor(scale));
  // Only black and white: nothing was smoothed.
  const QImage grabbed = picture->grab().toImage();
  for (int y = static_cast<int>(drawn.top()); y < static_cast<int>(drawn.bottom()); ++y)
    for (int x = static_cast<int>(drawn.left()); x < static_cast<int>(drawn.right()); ++x) {
      const QRgb pixel = grabbed.pixel(x, y);
      ASSERT_TRUE(pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255)) << x << "," << y;
    }
}

TEST_F(QtBinding, EachScreenShowsItsModel) {
  program_.post(desktop::ui_event::MenuChosen{ids::scan});
  EXPECT_EQ(toolkit().window()->windowTitle(), qstring(i18n::text_for("win_scan_window")));
  program_.post(desktop::ui_event::MenuChosen{ids::menu_settings});
  EXPECT_EQ(shown_text(desktop::settings_ids::version), "Version 1.0");
  EXPECT_EQ(shown_text(desktop::settings_ids::update_status), "Updates come through your system's software manager.");
  EXPECT_FALSE(shown(desktop::settings_ids::update_button));
  state().messages.push_back({"Pixel", "hello there"});
  program_.post(desktop::ui_event::MenuChosen{ids::settings_or_messages});
  EXPECT_NE(toolkit().window()->windowTitle().size(), 0);
  bool found = false;
  for (const auto& [id, made] : panel()->controls()) found = found || control_text(made) == "hello there";
  EXPECT_TRUE(found);
}

TEST_F(QtBinding, TheProgressWindowsButtonsAreLabelled) {
  engine::TransferStatus t;
  t.peer_name = "Pixel";
  t.item_name = "a.zip";
  t.item_count = 1;
  t.bytes_total = 1000;
  engine::StatusSnapshot s;
  s.phase = Phase::Connected;
  s.transfer = t;
  state().engine_events->push(engine::event::Status{s});
  program_.post(desktop::ui_event::EngineEvents{});
  ProgressWindow* progress = toolkit().progress();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(control_text(progress->controls().at(ids::hide)), "Hide");
  EXPECT_EQ(control_text(progress->controls().at(ids::close_or_install)), "Cancel");
  for (int id : {ids::hide, ids::close_or_install}) {
    const QWidget* button = progress->controls().at(id).widget;
    EXPECT_GE(button->width(), button->sizeHint().width()) << id;
  }
}

// Where a widget's dark pixels (its text) lie.
QRect inked(QWidget* widget) {
  const QImage image = widget->grab().toImage();
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  return ink;
}

TEST_F(QtBinding, APathReadsLeftToRightFromTheLeadingEdge) {
  for (const bool right_to_left : {false, true}) {
    i18n::choose_language(right_to_left ? "ar" : "en");
    QGuiApplication::setLayoutDirection(right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
    program_.post(desktop::ui_event::MenuChosen{ids::menu_settings});
    QWidget* folder = panel()->find(desktop::settings_ids::folder)->widget;
    EXPECT_EQ(shown_text(desktop::settings_ids::folder), "/downloads");
    const QRect ink = inked(folder);
    ASSERT_FALSE(ink.isEmpty()) << right_to_left;
    if (right_to_left) {
      EXPECT_GE(ink.right(), folder->width() - 4);
    } else {
      EXPECT_LE(ink.left(), 3);
    }
    program_.post(desktop::ui_event::Command{toolkit().main_window(), desktop::settings_ids::cancel});
  }
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(QtBinding, ALongCheckBoxLabelWrapsInsideItsBox) {
  for (const char* language : {"ru", "ar"}) {
    i18n::choose_language(language);
    QGuiApplication::setLayoutDirection(i18n::current_layout().right_to_left ? Qt::RightToLeft : Qt::LeftToRight);
    program_.post(desktop::ui_event::MenuChosen{ids::menu_settings});
    QWidget* box = panel()->find(desktop::settings_ids::fast)->widget;
    const QRect ink = inked(box);
    EXPECT_TRUE(box->rect().adjusted(2, 0, -2, 0).contains(ink)) << language;
    // Its long label takes two lines.
    if (std::string_view(language) == "ru") EXPECT_GT(ink.height(), box->fontMetrics().height() * 3 / 2);
    program_.post(desktop::ui_event::Command{toolkit().main_window(), desktop::settings_ids::cancel});
  }
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(QtBinding, ArabicPlacesAreMirroredAndTheCodeIsNot) {
  i18n::choose_language("ar");
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  desktop::open_home(state(), toolkit(), true);
  const int width = toolkit().window()->width();
  // The icon sits 20 from the leading edge, which is the right one.
  EXPECT_EQ(panel()->find(ids::app_icon)->widget->geometry(), QRect(width - 20 - 48, 20, 48, 48));
  EXPECT_EQ(panel()->find(ids::language_button)->widget->x(), 20);
  status(Phase::ShowingCode, "https://quillimar.example/qr#v=1&s=DIRECT-AB-Quillimar&p=0123456789abcdef&port=1");
  program_.post(desktop::ui_event::MenuChosen{ids::show_code});
  EXPECT_EQ(panel()->picture()->layoutDirection(), Qt::LeftToRight);
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace quillimar::linux_qt

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
