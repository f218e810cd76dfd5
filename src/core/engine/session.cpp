#include "core/engine/session.h"

#include "core/anon/anon.h"
#include "core/engine/receiving.h"
#include "core/text/shown.h"

namespace quillimar::engine {

void Session::log(std::string line) const {
  // Lines quote what the phone sent (names, ids, HELLO fields, unexpected messages).
  if (start_.log_sink) start_.log_sink(text::shown_line(line));
}

void Session::emit(EngineEvent event) const {
  if (start_.event_sink) start_.event_sink(std::move(event));
}

void Session::send(std::string message) const {
  if (link_) link_->link->send_message(std::move(message));
}

link::StartResult Session::start_link(os::Socket socket, std::uint32_t& number) {
  number = ++link_counter_;
  auto sink = [sender = start_.sender](link::LinkMessage message) { sender.send(EngineMessage{std::move(message)}); };
  return link::start_link(std::move(socket), number, start_.download_folder / incoming_folder_name, sink,
                          parts_.link_options);
}

std::string Session::peer_name_or_default() const {
  if (!peer_name_.empty()) return peer_name_;
  if (name_in_code_ && !name_in_code_->empty()) return text::shown_line(*name_in_code_);
  return wording_.the_phone();
}

std::string Session::hidden(std::string_view path, bool folder) const {
  return anon::hide_path(parts_.log_salt, path, folder ? anon::LastPart::folder : anon::LastPart::file);
}

void Session::end() {
  renumber();
  phase_ = Phase::Idle;
  status_line_.clear();
  keys_ = {};
  peer_name_.clear();
}

}  // namespace quillimar::engine
