/*
 * Tests BleTransport against a fake link and a fake scanner, both made by factories the transport
 * is given. One FakeDevice is shared by the test and every FakeLink the transport creates. The
 * test sets its services, characteristics, MTU and failures, then reads back the connects,
 * characteristic queries and writes it recorded. Sends are driven to completion by spinning the Qt
 * event loop, and their failure text is read with failureOf. The last two tests build a
 * SystemPrinterTransport on top of a BleTransport to check refusals and the subscription to
 * Bluetooth discovery.
 */
#include <map>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include "kevra/future.h"
#include "services/ble_transport.h"
#include "utils/future_failure.h"
#include "services/printer_transport.h"
#include "services/system_printer_transport.h"

using namespace tillora;

namespace {

// 0x1800, 0x1801 and 0x180A are the standard Generic Access, Generic Attribute and Device
// Information services. The transport is expected to skip them when looking for a place to print.
const QBluetoothUuid kGap(quint16(0x1800));
const QBluetoothUuid kGatt(quint16(0x1801));
const QBluetoothUuid kDeviceInfo(quint16(0x180A));
const QBluetoothUuid kPrintService(QStringLiteral("{000018f0-0000-1000-8000-00805f9b34fb}"));
const QBluetoothUuid kOtherService(QStringLiteral("{e7810a71-73ae-499d-8c15-faa9aef0c3f2}"));
const QBluetoothUuid kNotifyOnly(quint16(0x2af0));
const QBluetoothUuid kWriteChar(quint16(0x2af1));
const QBluetoothUuid kDeviceName(quint16(0x2a00));

// A Bluetooth printer as the fake link sees it, and what was done to it.
struct FakeDevice {
    // By default the print service comes last, after the three standard services.
    QList<QBluetoothUuid> services{kGap, kGatt, kDeviceInfo, kPrintService};
    std::map<QBluetoothUuid, std::vector<BleCharacteristic>> characteristics{
        {kGap, {{kDeviceName, true, true}}},  // writable, but never a print target
        {kDeviceInfo, {{kDeviceName, true, false}}},
        {kPrintService, {{kNotifyOnly, false, false}, {kWriteChar, false, true}}},
    };
    // Chunk sizes derive from this: 23 gives 20-byte writes.
    int mtu = 23;
    std::optional<QString> connectError;
    // Compared with the count of writes recorded so far. A value of 1 makes the second write fail,
    // and -1 fails none.
    int failWriteNumber = -1; // 0-based write that fails

    // The test reads these fields, which the fake link fills in.
    int linksMade = 0;
    QStringList connectedTo;
    QList<QBluetoothUuid> characteristicsAskedFor;
    std::vector<QByteArray> writes;
    std::vector<QBluetoothUuid> writtenTo;
};

// A future that has already failed with a PrintError carrying why.
template <typename T>
QFuture<T> failed(const QString &why) {
    return kevra::failedFuture<T>(PrintError(why));
}

// Forwards each call to the shared FakeDevice. Connecting, discovery and writing all finish at
// once, or fail at once as the device was set up.
class FakeLink : public BleLink {
public:
    // Counts construction, so a test can see how many links the transport made.
    explicit FakeLink(std::shared_ptr<FakeDevice> device) : d(std::move(device)) { ++d->linksMade; }
    QFuture<void> connectTo(const QString &address) override {
        d->connectedTo.append(address);
        if (d->connectError) return failed<void>(*d->connectError);
        connected = true;
        return kevra::readyFuture();
    }
    bool isConnected() const override { return connected; }
    QFuture<QList<QBluetoothUuid>> discoverServices() override { return kevra::readyFuture(d->services); }
    QFuture<std::vector<BleCharacteristic>> discoverCharacteristics(const QBluetoothUuid &service) override {
        d->characteristicsAskedFor.append(service);
        return kevra::readyFuture(d->characteristics[service]);
    }
    int mtu() const override { return d->mtu; }
    QFuture<void> write(const QBluetoothUuid &, const BleCharacteristic &c, const QByteArray &chunk) override {
        // Arms one failure only: the marker is cleared, so the next link can write again. The
        // failed chunk is not recorded.
        if (int(d->writes.size()) == d->failWriteNumber) {
            d->failWriteNumber = -1;
            return failed<void>("link lost");
        }
        d->writes.push_back(chunk);
        d->writtenTo.push_back(c.uuid);
        return kevra::readyFuture();
    }
    void disconnectFromDevice() override { connected = false; }

    std::shared_ptr<FakeDevice> d;
    bool connected = false;
};

// Counts calls to start and stop. Tests emit its deviceFound and failed signals by hand.
class FakeScanner : public BleScanner {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// i * 7 + 1 cut to a byte gives, for example, 1, 8, 15, 22. Since 7 is odd, any 256 bytes in a row
// are all different, so a moved or lost chunk shows in the comparison.
Bytes sequence(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
    return b;
}

Bytes joined(const std::vector<QByteArray> &chunks) {
    Bytes all;
    for (const QByteArray &c : chunks) all.insert(all.end(), c.begin(), c.end());
    return all;
}

// The future once it has finished, without rethrowing, so a test can read its failure.
template <typename T>
QFuture<T> finished(QFuture<T> f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return f;
}

// Returns quietly on timeout, so the caller must assert afterwards.
void spinUntil(const std::function<bool()> &done, int ms = 2000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// device and scanner are declared before transport, so they exist when its link factory copies the
// device pointer. scanner stays null until the transport first asks for a scanner, and the
// transport owns that scanner.
class BleTransportTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
    FakeScanner *scanner = nullptr;
    BleTransport transport{[d = device] { return std::make_unique<FakeLink>(d); },
                           [this] {
                               auto s = std::make_unique<FakeScanner>();
                               scanner = s.get();
                               return s;
                           }};

    // Waits without a time limit and returns the failure text, or nullopt on success.
    std::optional<QString> send(const Bytes &bytes, const QString &address = "AA:BB:CC:00:11:22") {
        return failureOf(finished(transport.send(bytes, address)));
    }
};

} // namespace


TEST_F(BleTransportTest, WritesInChunksOfTheMtuLessThreeInOrder) {
    struct Case {
        int mtu;
        size_t bytes;
        std::vector<int> chunks;
    };
    // Each size is the MTU minus 3. So 45 bytes at 23 go as 20, 20, 5, and 400 at 185 go as 182,
    // 182, 36. An exact multiple (40) sends no empty last chunk, and MTU 0 falls back to 20-byte
    // chunks.
    const Case cases[] = {
        {23, 45, {20, 20, 5}},
        {185, 400, {182, 182, 36}},
        {23, 40, {20, 20}},
        {0, 25, {20, 5}}, // unknown MTU: the smallest one every device supports
        {23, 1, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mtu);
        device->mtu = c.mtu;
        device->writes.clear();
        const Bytes bytes = sequence(c.bytes);
        EXPECT_EQ(send(bytes), std::nullopt);
        std::vector<int> sizes;
        for (const QByteArray &w : device->writes) sizes.push_back(int(w.size()));
        EXPECT_EQ(sizes, c.chunks);
        EXPECT_EQ(joined(device->writes), bytes);
    }
}

// A null scanner proves no scan was started to find the device.
TEST_F(BleTransportTest, ConnectsToTheStoredAddressWithoutAScan) {
    EXPECT_EQ(send(sequence(3), "12:34:56:78:9A:BC"), std::nullopt);
    EXPECT_EQ(scanner, nullptr);
    EXPECT_EQ(device->connectedTo, QStringList({"12:34:56:78:9A:BC"}));
}

// characteristicsAskedFor shows the standard services are never queried, even though GAP holds a
// writable characteristic. The other service, with nothing writable, is passed over for the print
// service.
TEST_F(BleTransportTest, SkipsTheStandardServicesAndNonWritableCharacteristics) {
    device->services = {kGap, kGatt, kDeviceInfo, kOtherService, kPrintService};
    device->characteristics[kOtherService] = {{kNotifyOnly, false, false}};
    EXPECT_EQ(send(sequence(5)), std::nullopt);
    EXPECT_EQ(device->characteristicsAskedFor, QList<QBluetoothUuid>({kOtherService, kPrintService}));
    ASSERT_EQ(device->writtenTo.size(), 1u);
    EXPECT_EQ(device->writtenTo.front(), kWriteChar);
}

TEST_F(BleTransportTest, FailuresReachTheCallerWithAReason) {
    struct Case {
        const char *name;
        std::function<void(FakeDevice &)> arrange;
        QString reasonPart;
    };
    const Case cases[] = {
        {"connect refused", [](FakeDevice &d) { d.connectError = "Remote device not found"; },
         "Remote device not found"},
        {"only standard services", [](FakeDevice &d) { d.services = {kGap, kGatt, kDeviceInfo}; },
         "no service to print to"},
        {"no writable characteristic",
         [](FakeDevice &d) { d.characteristics[kPrintService] = {{kNotifyOnly, false, false}}; },
         "no characteristic that takes print data"},
        {"write fails", [](FakeDevice &d) { d.failWriteNumber = 1; }, "link lost"},
    };
    for (const Case &c : cases) {
        // Each case replaces the device's contents in place, so the transport's link factory,
        // which shares the same pointer, sees the new setup. With 50 bytes at MTU 23, "write
        // fails" breaks on the second of three chunks.
        SCOPED_TRACE(c.name);
        *device = FakeDevice();
        c.arrange(*device);
        const auto error = send(sequence(50));
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->contains(c.reasonPart)) << error->toStdString();
    }
    const auto noAddress = send(sequence(2), QString());
    ASSERT_TRUE(noAddress.has_value());
    EXPECT_TRUE(noAddress->contains("no address"));
}

// The first two sends share one link. A failed send means a new link for the next send, and so
// does a change of address.
TEST_F(BleTransportTest, KeepsTheLinkAndReconnectsAfterAFailure) {
    EXPECT_EQ(send(sequence(4)), std::nullopt);
    EXPECT_EQ(send(sequence(4)), std::nullopt);
    EXPECT_EQ(device->linksMade, 1);

    // Fails the very next write.
    device->failWriteNumber = int(device->writes.size());
    EXPECT_TRUE(send(sequence(4)).has_value());
    EXPECT_EQ(send(sequence(4)), std::nullopt);
    EXPECT_EQ(device->linksMade, 2);
    EXPECT_EQ(send(sequence(4), "99:99:99:99:99:99"), std::nullopt);
    EXPECT_EQ(device->linksMade, 3);
}

// Both sends start before either is awaited. The recorded writes must hold all of the first
// payload before any of the second.
TEST_F(BleTransportTest, SendsStartedTogetherDoNotInterleave) {
    const Bytes first = sequence(70);
    Bytes second(70, 0xEE);
    QFuture<void> a = transport.send(first, "AA:BB:CC:00:11:22");
    QFuture<void> b = transport.send(second, "AA:BB:CC:00:11:22");
    EXPECT_EQ(failureOf(finished(a)), std::nullopt);
    EXPECT_EQ(failureOf(finished(b)), std::nullopt);
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(joined(device->writes), expected);
}

// Devices are merged by address in first-seen order. A later advertisement fills in the name.
TEST_F(BleTransportTest, ScanCollectsEachDeviceOnce) {
    transport.startScan();
    ASSERT_NE(scanner, nullptr);
    auto found = [](QString address, std::optional<QString> name) {
        return PrinterDevice{address, name, PrinterConnectionType::BLE, false};
    };
    emit scanner->deviceFound(found("01:00:00:00:00:01", std::nullopt));
    emit scanner->deviceFound(found("01:00:00:00:00:02", "MPT-II"));
    emit scanner->deviceFound(found("01:00:00:00:00:01", "RPP02N")); // named by a later advertisement
    const std::vector<PrinterDevice> expected = {found("01:00:00:00:00:01", "RPP02N"),
                                                 found("01:00:00:00:00:02", "MPT-II")};
    EXPECT_EQ(transport.devices(), expected);

    // starts reaching 2 on the same pointer shows the scanner object is reused rather than
    // rebuilt.
    transport.startScan(); // a new scan starts from nothing
    EXPECT_TRUE(transport.devices().empty());
    EXPECT_EQ(scanner->starts, 2);
}

// The Bluetooth factories return empty pointers, since neither send should reach a link. A USB
// printer with no address has no queue name.
TEST(SystemPrinterTransportTest, RefusesNetworkPrintersAndUsbWithoutQueue) {
    SystemPrinterTransport transport(std::make_unique<BleTransport>(
        [] { return std::unique_ptr<BleLink>(); }, [] { return std::unique_ptr<BleScanner>(); }));
    const auto network = failureOf(finished(transport.send(
        sequence(3), PrinterDevice{"10.0.0.5", "Bar", PrinterConnectionType::NETWORK, false})));
    EXPECT_EQ(network, SystemPrinterTransport::unsupportedConnectionText);
    EXPECT_EQ(network, "This printer's connection type is not supported: choose a USB or Bluetooth printer in "
                       "Print Settings");
    const auto usb = failureOf(finished(
        transport.send(sequence(3), PrinterDevice{std::nullopt, std::nullopt, PrinterConnectionType::USB, false})));
    ASSERT_TRUE(usb.has_value());
    EXPECT_TRUE(usb->contains("no queue name"));
}

// The first list arrives before any device is found and is empty. A found device shows up in a
// later list.
TEST(SystemPrinterTransportTest, BluetoothDiscoveryReachesSubscribersUntilTheyLeave) {
    FakeScanner *scanner = nullptr;
    SystemPrinterTransport transport(std::make_unique<BleTransport>(
        [] { return std::unique_ptr<BleLink>(); },
        [&scanner] {
            auto s = std::make_unique<FakeScanner>();
            scanner = s.get();
            return s;
        }));
    // 10 ms between lists, so the test runs quickly.
    transport.setDiscoveryInterval(10);
    std::vector<std::vector<PrinterDevice>> lists;
    QStringList errors;
    transport.startDiscovery({PrinterConnectionType::BLE});
    const int id = transport.subscribe([&](const std::vector<PrinterDevice> &d) { lists.push_back(d); },
                                       [&](const QString &e) { errors.append(e); });
    spinUntil([&] { return !lists.empty(); });
    ASSERT_FALSE(lists.empty());
    EXPECT_TRUE(lists.front().empty());

    ASSERT_NE(scanner, nullptr);
    emit scanner->deviceFound(PrinterDevice{"01:02:03:04:05:06", "RPP02N", PrinterConnectionType::BLE, false});
    spinUntil([&] { return !lists.back().empty(); });
    ASSERT_EQ(lists.back().size(), 1u);
    EXPECT_EQ(lists.back().front().name, "RPP02N");

    // Checked straight after the emit, with no event-loop spin, so the error reaches subscribers
    // synchronously.
    emit scanner->failed("Bluetooth adapter is powered off");
    EXPECT_EQ(errors, QStringList({"Bluetooth adapter is powered off"}));

    kevra::await(transport.stopBluetoothScan());
    EXPECT_GE(scanner->stops, 1);
    // After stopping and unsubscribing, about 100 ms of event processing must deliver no further
    // lists.
    transport.unsubscribe(id);
    const size_t seen = lists.size();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(lists.size(), seen);
}
