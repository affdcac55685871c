#include "VeltraLaserDiscovery.h"

#include <algorithm>
#include <libudev.h>
#include <memory>

namespace VeltraLaserDiscovery
{
namespace
{
    struct UsbIdentity
    {
        int vendorId;
        int productId; // -1: any product
        const char* name;
    };

    /** The boards lasers and GRBL controllers run on; every other serial port is left out. */
    constexpr UsbIdentity usbIdentities[] = {
        { 0x303A, 0x4001, "Falcon USB candidate" },   // Espressif ESP32-S3, the Falcon's own port
        { 0x1D6B, 0x0104, "Falcon USB candidate" },   // Linux Foundation composite gadget
        { 0x0403, -1, "USB serial" },                 // FTDI serial converters
        { 0x10C4, -1, "USB serial" },                 // Silicon Labs CP210x converters
        { 0x1A86, -1, "USB serial" },                 // WCH CH340/CH341, most GRBL clones
        { 0x2341, -1, "USB serial" },                 // Arduino (Uno, Mega, Nano Every)
        { 0x2A03, -1, "USB serial" },                 // Arduino boards made by arduino.org
        { 0x0483, -1, "USB serial" },                 // STMicroelectronics STM32 (grblHAL boards)
        { 0x16C0, -1, "USB serial" },                 // Van Ooijen (PJRC Teensy)
        { 0x1EAF, -1, "USB serial" },                 // LeafLabs Maple (STM32 GRBL ports)
    };

    // udev gives ids as four hexadecimal digits; anything else reads as 0.
    int readHexId (const char* text)
    {
        if (text == nullptr)
            return 0;
        const juce::String id (text);
        if (id.isEmpty() || id.length() > 4 || ! id.containsOnly ("0123456789abcdefABCDEF"))
            return 0;
        return id.getHexValue32();
    }

    struct UdevDeleter
    {
        void operator() (udev* u) const { udev_unref (u); }
        void operator() (udev_enumerate* e) const { udev_enumerate_unref (e); }
        void operator() (udev_device* d) const { udev_device_unref (d); }
    };
}

std::vector<UsbPortRecord> readUsbPortRecords()
{
    std::vector<UsbPortRecord> records;
    std::unique_ptr<udev, UdevDeleter> context (udev_new());
    if (context == nullptr)
        return records;
    std::unique_ptr<udev_enumerate, UdevDeleter> enumerate (udev_enumerate_new (context.get()));
    if (enumerate == nullptr || udev_enumerate_add_match_subsystem (enumerate.get(), "tty") < 0
        || udev_enumerate_scan_devices (enumerate.get()) < 0)
        return records;

    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach (entry, udev_enumerate_get_list_entry (enumerate.get()))
    {
        std::unique_ptr<udev_device, UdevDeleter> device (
            udev_device_new_from_syspath (context.get(), udev_list_entry_get_name (entry)));
        if (device == nullptr)
            continue;
        const char* node = udev_device_get_devnode (device.get());
        // The parent belongs to the child device; it is not released separately.
        auto* usb = udev_device_get_parent_with_subsystem_devtype (device.get(), "usb", "usb_device");
        if (node == nullptr || usb == nullptr)
            continue;
        records.push_back ({ juce::String::fromUTF8 (node),
                             readHexId (udev_device_get_sysattr_value (usb, "idVendor")),
                             readHexId (udev_device_get_sysattr_value (usb, "idProduct")) });
    }
    return records;
}

std::vector<Device> usbSerialPortsFrom (const std::vector<UsbPortRecord>& records)
{
    std::vector<Device> devices;
    for (const auto& record : records)
    {
        if (record.devicePath.isEmpty() || record.devicePath.getNumBytesAsUTF8() > (size_t) maxDevicePathBytes)
            continue;
        for (const auto& identity : usbIdentities)
        {
            if (identity.vendorId != record.vendorId
                || (identity.productId >= 0 && identity.productId != record.productId))
                continue;
            Device device;
            device.connection = usbSerial;
            device.endpoint = record.devicePath;
            device.name = identity.name;
            device.origin = VeltraLaserFrame::BedOrigin::bottomLeft;
            devices.push_back (device);
            break;
        }
    }
    std::stable_sort (devices.begin(), devices.end(), [] (const Device& a, const Device& b)
    {
        return a.endpoint.compare (b.endpoint) < 0;
    });
    return devices;
}

std::vector<Device> listUsbSerialPorts()
{
    return usbSerialPortsFrom (readUsbPortRecords());
}
}
