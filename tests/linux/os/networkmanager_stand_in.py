'''A NetworkManager for the binding's tests: dbusmock's NetworkManager template with one Wi-Fi
device on the computer's home network, the phone's network in reach, and IPv4 settings for
whatever gets activated (a hotspot gets 10.42.0.1, a joined network 192.168.49.23 with the
phone at 192.168.49.1).

Parameters: "capabilities" (the device's WirelessCapabilities), "refuse" (polkit says no
to every new connection) and "phone_network" (the phone's network name, "DIRECT-ab-Pixel"
unless given).
'''
import dbus
import dbusmock
from dbusmock.templates import networkmanager as template
# The template's mock methods (AddWiFiDevice and the rest) come with it.
from dbusmock.templates.networkmanager import *  # noqa: F401,F403 pylint: disable=wildcard-import,unused-wildcard-import


def activate_with_ipv4(self, connection, device, specific_object):
    active = template.activate_connection(self, connection, device, specific_object)
    hosting = dbusmock.get_object(connection).settings['802-11-wireless'].get('mode') == 'ap'
    # Active connection paths come back after a deactivation; IPv4 configs are never taken away.
    self.configs_made = getattr(self, 'configs_made', 0) + 1
    config = '/org/freedesktop/NetworkManager/IP4Config/' + str(self.configs_made)
    address = {'address': dbus.String('10.42.0.1' if hosting else '192.168.49.23', variant_level=1),
               'prefix': dbus.UInt32(24, variant_level=1)}
    dbusmock.get_object(template.MAIN_OBJ).AddObject(
        config, 'org.freedesktop.NetworkManager.IP4Config',
        {'AddressData': dbus.Array([address], signature='a{sv}'), 'Gateway': '' if hosting else '192.168.49.1'}, [])
    dbusmock.get_object(active).AddProperty(template.ACTIVE_CONNECTION_IFACE, 'Ip4Config', dbus.ObjectPath(config))
    return active


def load(mock, parameters):
    template.load(mock, parameters)
    dbusmock.get_object(template.MANAGER_OBJ).activate_connection = activate_with_ipv4
    device = mock.AddWiFiDevice('wlan0', 'wlp2s0', template.DeviceState.ACTIVATED)
    dbusmock.get_object(device).Set(template.WIRELESS_DEVICE_IFACE, 'WirelessCapabilities',
                                    dbus.UInt32(parameters.get('capabilities', 0x7ff)))
    psk = template.NM80211ApSecurityFlags.NM_802_11_AP_SEC_KEY_MGMT_PSK
    home_ap = mock.AddAccessPoint(device, 'home', 'Home', '11:22:33:44:55:00', 2, 2437, 54000, 70, psk)
    phone_network = parameters.get('phone_network', 'DIRECT-ab-Pixel')
    mock.AddAccessPoint(device, 'phone', phone_network, '11:22:33:44:55:01', 2, 5180, 54000, 81, psk)
    home = mock.AddWiFiConnection(device, 'home', 'Home', 'wpa-psk')
    mock.AddActiveConnection([device], home, home_ap, 'home', 2)
    if parameters.get('refuse'):
        dbusmock.get_object(template.SETTINGS_OBJ).AddMethod(
            template.SETTINGS_IFACE, 'AddConnectionUnsaved', 'a{sa{sv}}', 'o',
            "raise dbus.exceptions.DBusException('Insufficient privileges', "
            "name='org.freedesktop.NetworkManager.Settings.PermissionDenied')")
