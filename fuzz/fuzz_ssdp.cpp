// The readers of what devices send: SSDP answers, device descriptions and SOAP faults. Input of
// any shape never crashes them, and whatever they accept names only http addresses on the host
// that answered.
// fuzz-sources: src/cast/ssdp_message.cpp src/cast/device_description.cpp src/cast/safe_xml.cpp src/cast/soap_envelope.cpp src/cast/upnp_time.cpp
// fuzz-seeds: fuzz/seeds/fuzz_ssdp
// fuzz-dict: fuzz/ssdp.dict
#include "cast/device_description.h"
#include "cast/soap_envelope.h"
#include "cast/ssdp_message.h"
#include "cast/upnp_time.h"

#include <cstdint>
#include <cstdlib>

namespace {
void require(bool condition)
{
    if (!condition)
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto answer = SsdpAnswer::parse(input)) {
        require(answer->location.scheme() == QLatin1String("http"));
        require(!answer->location.host().isEmpty());
    }

    const QUrl location(QStringLiteral("http://10.0.0.5:49494/description.xml"));
    const auto parsed = DeviceDescription::parse(input, location);
    if (const auto *description = std::get_if<DeviceDescription>(&parsed)) {
        require(isDeviceUrl(description->urlBase, location));
        require(description->avTransportType.isEmpty() || isDeviceUrl(description->avTransportControl, location));
        require(description->connectionManagerType.isEmpty()
                || isDeviceUrl(description->connectionManagerControl, location));
        require(description->baseAddress().startsWith(QLatin1String("http://10.0.0.5")));
    }

    if (const auto fault = Soap::faultText(input))
        require(!fault->isEmpty());
    if (const auto values = Soap::answerValues(input, QStringLiteral("GetPositionInfo")))
        require(UpnpTime::parse(values->value(QStringLiteral("RelTime"))) >= -1);
    return 0;
}
