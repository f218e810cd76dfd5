#include "linux/qt/program.h"

#include <QMetaObject>

#include "linux/qt/modal.h"

namespace quillimar::linux_qt {

Program::Program(std::function<void()> end_loop)
    : toolkit_(std::make_unique<QtToolkit>([this](desktop::UiEvent e) { post(std::move(e)); }, std::move(end_loop))) {
  pump_ = std::make_unique<desktop::UiPump>([this] {
    return QMetaObject::invokeMethod(
        &context_,
        [this] {
          pump_->woken();
          pump();
        },
        Qt::QueuedConnection);
  });
}

Program::~Program() = default;

void Program::post(desktop::UiEvent event) {
  pump_->post(std::move(event));
  pump();
}

std::function<void()> Program::waker(desktop::UiEvent event) {
  return [this, event] { QMetaObject::invokeMethod(&context_, [this, event] { post(event); }, Qt::QueuedConnection); };
}

void Program::pump() {
  pump_->pump([this](desktop::UiEvent event) { return desktop::handle_ui_event(state, *toolkit_, std::move(event)); },
              [this](const desktop::AfterAction& action) { return run_modal(action, *toolkit_); });
}

}  // namespace quillimar::linux_qt
