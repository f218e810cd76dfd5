// The note of our connections: what it says after a run that ended well, after one that was
// killed with its connections up, and when its file holds something else.
#include <gtest/gtest.h>

#include <memory>

#include "fake_network_manager.h"
#include "linux/network/connection_settings.h"
#include "linux/network/join.h"
#include "linux/network/recorded_connections.h"
#include "support/stepping_clock.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace quillimar::linux_desktop::network {
namespace {

using testing::FakeNetworkManager;

struct Rig {
  quillimar::testing::TempDir dir;
  std::filesystem::path note = dir.path() / "Wi-Fi connections.txt";
  std::shared_ptr<FakeNetworkManager> fake = std::make_shared<FakeNetworkManager>();
  std::string uuid_of(const ObjectPath& added) { return fake->uuid_of(added); }
};

TEST(RecordedConnections, NotesWhatExistsUntilItIsDeleted) {
  Rig rig;
  RecordedConnections nm(rig.fake, rig.note);
  const auto hotspot = nm.add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase"));
  ASSERT_TRUE(hotspot.ok());
  const auto joined = nm.add_connection(join_settings(qr::CodeInfo{}, false));
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(quillimar::testing::read_file(rig.note),
            rig.uuid_of(hotspot.value) + "\n" + rig.uuid_of(joined.value) + "\n");
  // None of these is an earlier run's.
  EXPECT_TRUE(nm.left_by_earlier_runs().empty());

  nm.delete_connection(hotspot.value);
  EXPECT_EQ(quillimar::testing::read_file(rig.note), rig.uuid_of(joined.value) + "\n");
  nm.delete_connection(joined.value);
  EXPECT_FALSE(std::filesystem::exists(rig.note));
}

TEST(RecordedConnections, AKilledRunsConnectionsAreTheNextRunsToTakeDown) {
  Rig rig;
  std::string left;
  {
    RecordedConnections killed(rig.fake, rig.note);
    const auto added = killed.add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase"));
    left = rig.uuid_of(added.value);
  }
  RecordedConnections next(rig.fake, rig.note);
  EXPECT_EQ(next.left_by_earlier_runs(), std::vector<std::string>{left});
  const auto own = next.add_connection(hotspot_settings("DIRECT-zz-Quillimar", "hotspot-passphrase"));
  next.forget({left});
  EXPECT_TRUE(next.left_by_earlier_runs().empty());
  EXPECT_EQ(quillimar::testing::read_file(rig.note), rig.uuid_of(own.value) + "\n");
}

TEST(RecordedConnections, AConnectionNetworkManagerRefusedIsNotNoted) {
  Rig rig;
  rig.fake->add_error = BusError{"org.freedesktop.NetworkManager.Settings.PermissionDenied", "no"};
  RecordedConnections nm(rig.fake, rig.note);
  EXPECT_FALSE(nm.add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase")).ok());
  EXPECT_FALSE(std::filesystem::exists(rig.note));
}

// Of two copies of one person, only the first keeps the note: the second neither reads the
// first's live connections as left behind nor writes over its note.
TEST(RecordedConnections, ASecondCopyKeepsNoNoteWhileTheFirstRuns) {
  Rig rig;
  auto first = std::make_unique<RecordedConnections>(rig.fake, rig.note);
  const auto live = first->add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase"));
  {
    RecordedConnections second(rig.fake, rig.note);
    EXPECT_TRUE(second.left_by_earlier_runs().empty());
    const auto own = second.add_connection(hotspot_settings("DIRECT-zz-Quillimar", "hotspot-passphrase"));
    second.delete_connection(own.value);
  }
  EXPECT_EQ(quillimar::testing::read_file(rig.note), rig.uuid_of(live.value) + "\n");
  first.reset();
  EXPECT_EQ(RecordedConnections(rig.fake, rig.note).left_by_earlier_runs(),
            std::vector<std::string>{rig.uuid_of(live.value)});
}

TEST(RecordedConnections, OneNetworkManagerKeptStaysNoted) {
  Rig rig;
  RecordedConnections nm(rig.fake, rig.note);
  const auto added = nm.add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase"));
  rig.fake->delete_error = BusError{"org.freedesktop.NetworkManager.Settings.Connection.Failed", "busy"};
  EXPECT_TRUE(nm.delete_connection(added.value));
  EXPECT_EQ(quillimar::testing::read_file(rig.note), rig.uuid_of(added.value) + "\n");
}

TEST(RecordedConnections, OnlyWhatARunNotedIsOurs) {
  Rig rig;
  const std::string earlier = "0b3a5a8e-53cf-4d55-9a3e-6f1c2b7d9e10";
  quillimar::testing::write_file(rig.note, earlier + "\n");
  RecordedConnections nm(rig.fake, rig.note);
  const auto added = nm.add_connection(hotspot_settings("DIRECT-xy-Quillimar", "hotspot-passphrase"));
  const auto on = [](const std::string& id, const std::string& uuid) { return ActiveConnection{"/a/1", "/s/1", id, uuid}; };
  EXPECT_TRUE(nm.made_by_us(on("Quillimar DIRECT-xy-Quillimar", rig.uuid_of(added.value))));
  EXPECT_TRUE(nm.made_by_us(on("Quillimar DIRECT-ab-Pixel", earlier)));
  EXPECT_FALSE(nm.made_by_us(on("Quillimar Office", "5f2c8d9a-7b1e-4c3d-8e9f-0a1b2c3d4e5f")));
  EXPECT_FALSE(nm.made_by_us(on("Quillimar Office", "")));
}

// The person's own network, named like ours, is where the device goes back after the phone's.
TEST(RecordedConnections, APersonsOwnNetworkNamedLikeOursIsGoneBackTo) {
  Rig rig;
  const ObjectPath office = "/org/freedesktop/NetworkManager/Settings/5";
  rig.fake->connections[office] = {{"connection", {{"id", std::string("Quillimar Office")}}}};
  rig.fake->on = ActiveConnection{"/org/freedesktop/NetworkManager/ActiveConnection/5", office, "Quillimar Office",
                                  "5f2c8d9a-7b1e-4c3d-8e9f-0a1b2c3d4e5f"};
  quillimar::testing::SteppingClock pace;
  testing::LogLines log;
  PhoneNetwork network(std::make_shared<RecordedConnections>(rig.fake, rig.note), pace, log.log());
  qr::CodeInfo phone;
  phone.network_name = "DIRECT-ab-Pixel";
  phone.passphrase = "secret-passphrase";
  ASSERT_TRUE(network.join(phone).ok()) << log.all();
  network.leave();
  ASSERT_TRUE(rig.fake->on);
  EXPECT_EQ(rig.fake->on->connection, office);
}

// Only lines in a UUID's shape count; the rest of a damaged or foreign note is ignored.
TEST(RecordedConnections, ANoteOfOtherThingsHoldsNothingToTakeDown) {
  Rig rig;
  quillimar::testing::write_file(rig.note, "Home\n\n0B3A5A8E-53CF-4D55-9A3E-6F1C2B7D9E10\n0b3a5a8e-53cf-4d55-9a3e-6f1c2b7d9e10\n"
                                           "0b3a5a8e-53cf-4d55-9a3e-6f1c2b7d9e1\n");
  RecordedConnections nm(rig.fake, rig.note);
  EXPECT_EQ(nm.left_by_earlier_runs(), std::vector<std::string>{"0b3a5a8e-53cf-4d55-9a3e-6f1c2b7d9e10"});
}

}  // namespace
}  // namespace quillimar::linux_desktop::network
