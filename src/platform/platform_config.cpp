// "station.ini" of the program folder: which implementation of each outside service is used.
// Its values are checked as it is read: each one here is one its key takes, or its default.
#include "platform/platform_services.h"

PlatformConfig PlatformConfig::From(const StationIni& ini) {
    PlatformConfig c;
    c.Ini = ini;
    c.Problems = ini.Problems;
    c.Controller = ini.Value("platform/controller");
    c.SerialDeviceTemplate = ini.Value("platform/serial_device_template");
    c.SerialDevice = ini.Value("platform/serial_device");
    c.Camera = ini.Value("platform/camera");
    c.CameraDevice = ini.Value("platform/camera_device").trimmed();
    c.CameraFolder = ini.Path("platform/camera_folder");
    c.PortIo = ini.Value("platform/port_io");
    c.PortDevice = ini.Value("platform/port_device");
    c.Prompts = ini.Value("platform/prompts");
    c.SimStoneDiameter = ini.Number("sim_camera/diameter");
    c.SimTableRow = ini.Number("sim_camera/table_row");
    c.Calculator = ini.Value("programs/calculator");
    c.TextEditor = ini.Value("programs/editor");
    c.DefaultSettingsPassword = ini.Whole("access/default_password");
    return c;
}
