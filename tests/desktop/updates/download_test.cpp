#include <gtest/gtest.h>

#include <cctype>

#include "core/crypto/crypto.h"
#include "fake_update_system.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "desktop/updates/download.h"
#include "desktop/updates/manifest.h"

namespace quillimar::desktop::update {
namespace {

using testing::FakeUpdateSystem;

// A key pair made for these tests with the openssl command line; the body below signed for
// build 6, for build 7, and for build 6 with the SHA-256 of "other".
const std::string key = "04c1646cb11810a43004402429f40f30ef2b071cf68f4fc392db7b08438670b5d3"
                        "e426d4efd80f2dc588fa58fad39162ae71cedce4aea65a5365600bc72975a931";
const std::string other_key = "0486fc06d379fcb65378bd41a02f1647107174cc3a7abfbccd89e96f50acbcfe72"
                              "baf8c71b2297475e32bfad32568bd1da6ed48dfe0f1a64bc9754ec5899507c64";
const std::string body = "MZ new program, build 6";
const std::string body_hash = "ce3f7797d074d63a14c0810af49f2e3cf223354edf91336c4c23d7ddde218597";
const std::string signed_for_6 = "0d02fd46a52e4ddcf3f2260111824be67e9ddb30477474fcf6520754e14804aa"
                                 "6717431b8d3419c9f211ede75125be73629086b8ea373a40f3ba10e15acd0d32";
const std::string signed_for_7 = "fe41ce7e99ee330c9b161555469c1bb421a4a737f8a2d6f0144a99598d1724da"
                                 "b0b5713197b2f99d73db35183b6d0a6de3f55830a89d9cbab676e62a5ce653b0";
const std::string signed_for_other_hash = "dfbfd1e8f2e275e8a74ce53d3d3a70ff8fca93f7dafa1c0768fc4241008f5c46"
                                          "4fc6cebe0df1667d1f9588984178e8f30f9f8c50e96fcc24a50a7ae46dbc2f2e";

Manifest manifest() {
  return {"1.1", 6, "https://quillimar.example/windows/Quillimar.exe", body.size(), body_hash, signed_for_6};
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(SignedMessage, LowerCasesTheHash) {
  EXPECT_EQ(signed_message(6, "AB12"), "quillimar-windows-update:6:ab12");
}

struct DownloadCase {
  const char* what;
  std::string served;
  Manifest manifest;
  std::string key;
  std::optional<Rejected> expected;
};

TEST(DownloadChecks, RejectEachWayBeforeWritingAnything) {
  const auto changed = [](auto change) {
    Manifest m = manifest();
    change(m);
    return m;
  };
  std::string flipped_body = body;
  flipped_body[3] ^= 0x01;
  const DownloadCase cases[] = {
      {"all good", body, manifest(), key, std::nullopt},
      {"upper-case hash and signature", body,
       changed([](Manifest& m) { m.sha256 = upper(m.sha256); m.signature = upper(m.signature); }), key, std::nullopt},
      {"one byte short", body.substr(1), manifest(), key, Rejected::size},
      {"one byte long", body + "x", manifest(), key, Rejected::size},
      {"one byte long with its own hash", body + "x",
       changed([](Manifest& m) { m.sha256 = crypto::hex(crypto::sha256(as_bytes(body + "x"))); }), key,
       Rejected::size},
      {"one byte long with the size to match", body + "x", changed([](Manifest& m) { m.size += 1; }), key,
       Rejected::hash},
      {"a bit changed", flipped_body, manifest(), key, Rejected::hash},
      {"wrong hash in upper case", body, changed([](Manifest& m) { m.sha256 = upper(std::string(64, 'a')); }), key,
       Rejected::hash},
      {"signed for another build", body, changed([](Manifest& m) { m.signature = signed_for_7; }), key,
       Rejected::signature},
      {"build changed after signing", body, changed([](Manifest& m) { m.build = 7; }), key, Rejected::signature},
      {"signed over another hash", body, changed([](Manifest& m) { m.signature = signed_for_other_hash; }), key,
       Rejected::signature},
      {"the wrong key", body, manifest(), other_key, Rejected::signature},
      {"no key", body, manifest(), "", Rejected::signature},
      {"unusable key", body, manifest(), "04zz", Rejected::signature},
      {"signature r = 0", body, changed([](Manifest& m) { m.signature.replace(0, 64, 64, '0'); }), key,
       Rejected::signature},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_download(c.manifest, as_bytes(c.served), c.key), c.expected) << c.what;

    quillimar::testing::TempDir dir;
    FakeUpdateSystem system;
    std::vector<UpdateNews> news;
    const auto serve = [&](std::string_view address, std::uint64_t limit, const Progress&) {
      EXPECT_EQ(address, c.manifest.url);
      EXPECT_EQ(limit, program_limit);
      return HttpResult::ok(Bytes(c.served.begin(), c.served.end()));
    };
    download_update(c.manifest, serve, system, {dir.path() / "update", c.key},
                    [&](UpdateNews n) { news.push_back(std::move(n)); });
    const std::filesystem::path file = dir.path() / "update" / "Quillimar-build6.exe";
    if (c.expected) {
      EXPECT_EQ(news, std::vector<UpdateNews>{InstallFailed{*c.expected}}) << c.what;
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "update")) << c.what;
    } else {
      EXPECT_EQ(news, std::vector<UpdateNews>{Downloaded{file}}) << c.what;
      EXPECT_EQ(quillimar::testing::read_file(file), body) << c.what;
    }
  }
}

std::vector<UpdateNews> download_with(const HttpGet& http_get, FakeUpdateSystem& system,
                                      const std::filesystem::path& folder) {
  std::vector<UpdateNews> news;
  download_update(manifest(), http_get, system, {folder, key}, [&](UpdateNews n) { news.push_back(std::move(n)); });
  return news;
}

TEST(Download, NetworkAndFolderFailures) {
  quillimar::testing::TempDir dir;
  FakeUpdateSystem system;
  const auto unreachable = [](std::string_view, std::uint64_t, const Progress&) {
    return HttpResult::failed("waiting for quillimar.example: error 0x80072ee2");
  };
  EXPECT_EQ(download_with(unreachable, system, dir.path()),
            std::vector<UpdateNews>{InstallFailed{NetworkFailure{"waiting for quillimar.example: error 0x80072ee2"}}});

  const auto serve = [](std::string_view, std::uint64_t, const Progress&) {
    return HttpResult::ok(Bytes(body.begin(), body.end()));
  };
  system.failing.insert("write");
  EXPECT_EQ(download_with(serve, system, dir.path() / "update"),
            std::vector<UpdateNews>{InstallFailed{FolderFailure{"disk full"}}});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "update" / "Quillimar-build6.exe"));
}

std::vector<int> percents_for(std::uint64_t length, const std::vector<std::uint64_t>& counts) {
  std::vector<int> sent;
  ProgressSteps steps([&](UpdateNews n) { sent.push_back(std::get<DownloadProgress>(n).percent); });
  for (const std::uint64_t so_far : counts) steps(so_far, length);
  return sent;
}

TEST(DownloadProgressSteps, FivePercentApartAndOnceAtTheEnd) {
  std::vector<std::uint64_t> every_byte(1000);
  for (std::size_t i = 0; i < every_byte.size(); ++i) every_byte[i] = i + 1;
  std::vector<int> fives;
  for (int p = 5; p <= 100; p += 5) fives.push_back(p);
  EXPECT_EQ(percents_for(1000, every_byte), fives);
  EXPECT_EQ(percents_for(1000, {1000}), std::vector<int>{100});                 // one piece
  EXPECT_EQ(percents_for(1000, {49, 60, 109, 970, 990, 1000}), (std::vector<int>{6, 97, 100}));
  EXPECT_EQ(percents_for(1000, {999, 1000, 1000}), (std::vector<int>{99, 100}));  // 100 only once
  EXPECT_EQ(percents_for(0, {10, 20}), std::vector<int>{});                    // no length, no progress
  EXPECT_EQ(percents_for(3, {1, 2, 3}), (std::vector<int>{33, 66, 100}));
}

TEST(Download, SendsProgressBeforeTheResult) {
  quillimar::testing::TempDir dir;
  FakeUpdateSystem system;
  const auto serve = [](std::string_view, std::uint64_t, const Progress& progress) {
    progress(10, body.size());
    progress(body.size(), body.size());
    return HttpResult::ok(Bytes(body.begin(), body.end()));
  };
  const auto news = download_with(serve, system, dir.path());
  EXPECT_EQ(news, (std::vector<UpdateNews>{DownloadProgress{43}, DownloadProgress{100},
                                           Downloaded{dir.path() / "Quillimar-build6.exe"}}));
}

}  // namespace
}  // namespace quillimar::desktop::update
