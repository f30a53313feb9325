// "station.ini" of the program folder: which implementation of each outside service is used.
#include "platform/platform_services.h"

PlatformConfig PlatformConfig::From(const StationIni& ini) {
    PlatformConfig c;
    c.Ini = ini;
    c.Problems = ini.Problems;
    auto text = [&ini](const char* key, const QString& byDefault) { return ini.Value(key, byDefault); };
    c.Controller = text("platform/controller", c.Controller);
    c.SerialDeviceTemplate = text("platform/serial_device_template", c.SerialDeviceTemplate);
    c.SerialDevice = text("platform/serial_device", c.SerialDevice);
    c.Camera = text("platform/camera", c.Camera);
    c.CameraDevice = text("platform/camera_device", c.CameraDevice).trimmed();
    c.CameraFolder = text("platform/camera_folder", c.CameraFolder);
    c.PortIo = text("platform/port_io", c.PortIo);
    c.PortDevice = text("platform/port_device", c.PortDevice);
    c.Prompts = text("platform/prompts", c.Prompts);
    c.SimStoneDiameter = text("sim_camera/diameter", "0").toDouble();
    c.SimTableRow = text("sim_camera/table_row", "0").toDouble();
    c.Calculator = text("programs/calculator", c.Calculator);
    c.TextEditor = text("programs/editor", c.TextEditor);
    // A device kind the station does not know is named; the simulated one stands in.
    auto known = [&c](const char* key, QString& value, const QStringList& kinds, const char* stand) {
        if (kinds.contains(value)) return;
        c.Problems << QString("\"station.ini\": [platform] %1 \"%2\" is none of %3; %4 is in use")
                          .arg(key, value.left(40), kinds.join(", "), stand);
        value = kinds.first();
    };
    known("controller", c.Controller, {"sim", "serial"}, "the simulated controller");
    known("camera", c.Camera, {"sim", "files", "usb"}, "the simulated camera");
    known("port_io", c.PortIo, {"sim", "ppdev"}, "the simulated port");
    bool ok = true;
    const int password =
        text("access/default_password", QString::number(c.DefaultSettingsPassword)).toInt(&ok);
    if (ok && password >= -32768 && password <= 32767)
        c.DefaultSettingsPassword = password;
    else
        c.Problems << "\"station.ini\": the default settings password is not a whole number from -32768 to "
                      "32767; the built-in default is in use";
    return c;
}
