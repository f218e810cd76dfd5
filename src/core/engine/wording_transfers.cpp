// The sentences of batches: the queue, stops, and what a batch came to either way.
#include "core/engine/wording.h"

namespace quillimar::engine {

std::string Wording::not_found() const { return text("core_not_found"); }
std::string Wording::nothing_to_send() const { return text("core_nothing_to_send"); }

std::string Wording::queued(std::uint64_t files, std::uint64_t bytes) const {
  return counted("core_queued", files, {{"size", i18n::format_size(bytes)}});
}

std::string Wording::queued_text() const { return text("core_queued_text"); }
std::string Wording::queue_kept(std::uint64_t files) const { return counted("core_queue_kept", files); }
std::string Wording::asking(std::string_view name) const { return named("core_asking", name); }

std::string Wording::you_canceled() const { return text("core_stop_you_canceled"); }
std::string Wording::no_answer(std::string_view name) const { return named("core_stop_no_answer", name); }
std::string Wording::peer_leaving(std::string_view name) const { return named("core_stop_peer_leaving", name); }
std::string Wording::peer_busy_receiving(std::string_view name) const {
  return named("core_stop_busy_receiving", name);
}
std::string Wording::peer_busy_sending(std::string_view name) const { return named("core_stop_busy_sending", name); }

std::string Wording::no_space_there(std::string_view name, std::uint64_t need, std::uint64_t free) const {
  return named("core_stop_no_space_there", name,
               {{"need", i18n::format_size(need)}, {"free", i18n::format_size(free)}});
}

std::string Wording::peer_canceled(std::string_view name) const { return named("core_stop_peer_canceled", name); }
std::string Wording::peer_stalled(std::string_view name) const { return named("core_stop_peer_stalled", name); }
std::string Wording::peer_no_space(std::string_view name) const { return named("core_stop_peer_no_space", name); }
std::string Wording::transfer_failed(std::string_view name) const {
  return named("core_stop_transfer_failed", name);
}
std::string Wording::couldnt_carry_on(std::string_view name) const {
  return named("core_stop_couldnt_carry_on", name);
}
std::string Wording::file_unreadable(std::string_view file) const {
  return filled("core_stop_file_unreadable", {{"file", file}});
}
std::string Wording::peer_canceled_sending(std::string_view name) const {
  return named("core_stop_peer_canceled_sending", name);
}
std::string Wording::file_failed() const { return text("core_stop_file_failed"); }
std::string Wording::no_space_receiving() const { return text("core_stop_no_space_receiving"); }
std::string Wording::stalled() const { return text("core_stop_stalled"); }
std::string Wording::disconnected() const { return text("core_stop_disconnected"); }

std::string Wording::files_and_messages(std::string_view key, std::string_view name, std::uint64_t files,
                                        std::uint64_t messages) const {
  return named(key, name, {{"files", counted("core_files", files)}, {"messages", counted("core_messages", messages)}});
}

std::string Wording::sent_title(std::string_view name, std::uint64_t files, std::uint64_t messages) const {
  if (messages == 0) return named_count("core_sent_title_files", name, files);
  if (files == 0) return named_count("core_sent_title_messages", name, messages);
  return files_and_messages("core_sent_title_both", name, files, messages);
}

std::string Wording::sent_body(std::string_view name, std::uint64_t files, std::uint64_t saved, std::uint64_t failed,
                               std::string_view result) const {
  if (result == "success" && failed == 0) {
    if (saved == 0) return named("core_sent_got", name);
    if (saved == 1) return named("core_sent_saved_one", name);
    return named_count("core_sent_saved_all", name, saved);
  }
  if (result == "partial") return named_count("core_sent_partial", name, files, {{"saved", std::to_string(saved)}});
  return named_count("core_sent_stopped", name, saved);
}

std::string Wording::no_space_here(std::string_view name, std::uint64_t total, std::uint64_t free) const {
  return named("core_notice_no_space_here", name,
               {{"total", i18n::format_size(total)}, {"free", i18n::format_size(free)}});
}

event::Notify Wording::received(const ReceivedFacts& r) const {
  const std::string saved = std::to_string(r.saved);
  const std::string body = filled("core_received_body", {{"folder", r.folder}});
  if (r.stopped_because) {
    if (r.saved > 0) {
      return {named_count("core_receive_stopped_after", r.sender, r.files,
                          {{"saved", saved}, {"why", *r.stopped_because}}),
              {}, ClickAction::open_download_folder};
    }
    return {named("core_receive_stopped", r.sender, {{"why", *r.stopped_because}}), {}, ClickAction::none};
  }
  if (r.failed > 0) {
    return {named_count("core_received_with_problems", r.sender, r.files, {{"saved", saved}}), body,
            ClickAction::open_download_folder};
  }
  if (r.saved > 0) {
    return {r.messages == 0 ? named_count("core_received_title_files", r.sender, r.saved)
                            : files_and_messages("core_received_title_both", r.sender, r.saved, r.messages),
            body, ClickAction::open_download_folder};
  }
  if (r.messages > 0) {
    return {r.messages == 1 ? named("core_received_title_message", r.sender)
                            : named_count("core_received_title_messages", r.sender, r.messages),
            {}, ClickAction::open_messages};
  }
  // Every file was skipped by the phone: nothing arrived to speak of.
  return {named_count("core_received_title_files", r.sender, 0), {}, ClickAction::none};
}

}  // namespace quillimar::engine
