#include "core/engine/wording.h"

#include <vector>

namespace quillimar::engine {

Wording::Wording(i18n::CatalogueSource own_texts)
    : texts_(std::make_shared<const i18n::EditionTexts>(std::move(own_texts))) {}

std::string Wording::text(std::string_view key) const { return std::string(texts_->text_for(key)); }

std::string Wording::filled(std::string_view key, Pairs pairs) const { return texts_->filled_text_for(key, pairs); }

std::string Wording::counted(std::string_view key, std::uint64_t n, Pairs pairs) const {
  return texts_->plural_text_for(key, n, pairs);
}

std::string Wording::named(std::string_view key, std::string_view name, Pairs more) const {
  const std::string shown = name.empty() ? the_phone() : std::string(name);
  std::vector<i18n::Placeholder> all{{"name", shown}};
  all.insert(all.end(), more.begin(), more.end());
  return i18n::fill_placeholders(texts_->text_for(key), all);
}

std::string Wording::named_count(std::string_view key, std::string_view name, std::uint64_t n, Pairs more) const {
  const std::string shown = name.empty() ? the_phone() : std::string(name);
  std::vector<i18n::Placeholder> all{{"name", shown}};
  all.insert(all.end(), more.begin(), more.end());
  return texts_->plural_text_for(key, n, all);
}

std::string Wording::the_phone() const { return text("core_the_phone"); }

std::string Wording::making_network() const { return text("core_status_making_network"); }
std::string Wording::waiting_for_scan() const { return text("core_status_waiting_scan"); }
std::string Wording::nothing_arrived() const { return text("core_status_nothing_arrived"); }
std::string Wording::checking() const { return text("core_status_checking"); }
std::string Wording::joining(std::string_view name) const { return named("core_status_joining", name); }
std::string Wording::connecting(std::string_view name) const { return named("core_status_connecting", name); }

std::string Wording::not_a_code() const { return text("core_not_a_code"); }

std::string Wording::couldnt_listen(std::string_view error) const {
  return filled("core_problem_listen", {{"e", error}});
}

std::string Wording::couldnt_host(std::string_view error) const {
  if (error.starts_with('!')) return std::string(error.substr(1));
  return filled("core_problem_host", {{"e", error}});
}

std::string Wording::couldnt_join(std::string_view name, std::string_view error) const {
  if (error.starts_with('!')) return std::string(error.substr(1));
  return named("core_problem_join", name, {{"e", error}});
}

std::string Wording::join_took_too_long(std::string_view name) const {
  return named("core_problem_join", name, {{"e", texts_->text_for("win_phone_network_not_found")}});
}

std::string Wording::couldnt_reach(std::string_view name) const { return named("core_problem_reach", name); }
std::string Wording::failed_check(std::string_view name) const { return named("core_problem_check_failed", name); }

std::string Wording::closed_before_ready(std::string_view name, std::string_view reason) const {
  return named("core_problem_closed_before_ready", name, {{"reason", reason}});
}

std::string Wording::connected_title(std::string_view name) const { return named("core_connected_title", name); }

std::string Wording::connected_body(std::uint64_t queued_files) const {
  return queued_files > 0 ? counted("core_connected_body_queue", queued_files) : text("core_connected_body");
}

std::string Wording::version_mismatch(std::string_view name, std::string_view version) const {
  return named("core_version_mismatch", name, {{"version", version}});
}

std::string Wording::reconnecting(std::string_view name) const { return named("core_reconnecting", name); }
std::string Wording::reconnected(std::string_view name) const { return named("core_reconnected", name); }
std::string Wording::gave_up_reconnecting(std::string_view name) const {
  return named("core_gave_up_reconnecting", name);
}
std::string Wording::peer_disconnected(std::string_view name) const { return named("core_peer_disconnected", name); }
std::string Wording::you_disconnected() const { return text("core_you_disconnected"); }

link::CloseTexts Wording::close_texts() const {
  link::CloseTexts close;
  close.silent = [texts = texts_](int seconds) {
    return texts->plural_text_for("core_reason_silent", static_cast<std::uint64_t>(seconds));
  };
  close.closed = [texts = texts_] { return std::string(texts->text_for("core_reason_closed")); };
  close.broke_receiving = [texts = texts_](std::string_view e) {
    return texts->filled_text_for("core_reason_broke_receiving", {{"e", e}});
  };
  close.broke_sending = [texts = texts_](std::string_view e) {
    return texts->filled_text_for("core_reason_broke_sending", {{"e", e}});
  };
  return close;
}

}  // namespace quillimar::engine
