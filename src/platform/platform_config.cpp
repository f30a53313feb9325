// "station.ini" of the program folder: which implementation of each outside service is used.
#include <QFileInfo>
#include <QSettings>

#include "platform/platform_services.h"

PlatformConfig PlatformConfig::Load(const QString& programFolder) {
    PlatformConfig c;
    const QString path = programFolder + "/station.ini";
    const QFileInfo fi(path);
    if (!fi.exists()) return c;
    // A folder, a pipe or a damaged file in its place is named and the defaults are used; the
    // type is checked before anything opens it.
    QString why;
    if (fi.isDir())
        why = "it is a folder, not a file";
    else if (!fi.isFile())
        why = "it is not a regular file";
    else if (fi.size() > 1024 * 1024)
        why = QString("the file is %1 bytes long, more than a settings file can be").arg(fi.size());
    if (!why.isEmpty()) {
        c.Problems << QString("\"station.ini\": %1; the simulated machine and camera are in use").arg(why);
        return c;
    }
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        c.Problems << QString(
            "\"station.ini\": it is not a settings file; the simulated machine and camera "
            "are in use");
        return c;
    }
    ini.beginGroup("platform");
    c.Controller = ini.value("controller", c.Controller).toString();
    c.SerialDeviceTemplate = ini.value("serial_device_template", c.SerialDeviceTemplate).toString();
    c.SerialDevice = ini.value("serial_device", c.SerialDevice).toString();
    c.Camera = ini.value("camera", c.Camera).toString();
    c.CameraFolder = ini.value("camera_folder", c.CameraFolder).toString();
    c.PortIo = ini.value("port_io", c.PortIo).toString();
    c.PortDevice = ini.value("port_device", c.PortDevice).toString();
    c.Prompts = ini.value("prompts", c.Prompts).toString();
    ini.endGroup();
    ini.beginGroup("sim_camera");
    c.SimStoneDiameter = ini.value("diameter", c.SimStoneDiameter).toDouble();
    c.SimTableRow = ini.value("table_row", c.SimTableRow).toDouble();
    ini.endGroup();
    ini.beginGroup("programs");
    c.Calculator = ini.value("calculator", c.Calculator).toString();
    c.TextEditor = ini.value("editor", c.TextEditor).toString();
    ini.endGroup();
    ini.beginGroup("access");
    bool ok = true;
    const int password = ini.value("default_password", c.DefaultSettingsPassword).toInt(&ok);
    if (ok && password >= -32768 && password <= 32767)
        c.DefaultSettingsPassword = password;
    else
        c.Problems << "\"station.ini\": the default settings password is not a whole number from -32768 to "
                      "32767; the built-in default is in use";
    ini.endGroup();
    return c;
}
