'''A stand-in for the fingerprint service fprintd on a test's private bus (a python-dbusmock
template). Parameters, all optional:
  device     false: a machine without a reader (GetDefaultDevice fails as fprintd's does)
  fingers    the user's enrolled fingers; empty: none enrolled
  scan_type  "press" or "swipe"
  scans      for each VerifyStart in turn, the VerifyStatus signals it is answered with, as
             [result, done] pairs; a scan without signals waits (for a cancel or a time limit)
'''

import dbus
import dbusmock

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'


def error(name, text):
    return dbus.exceptions.DBusException(text, name='net.reactivated.Fprint.Error.' + name)


def load(mock, parameters):
    if not parameters.get('device', True):
        mock.AddMethods(MAIN_IFACE, [
            ('GetDefaultDevice', '', 'o',
             'raise dbus.exceptions.DBusException("No devices available", '
             'name="net.reactivated.Fprint.Error.NoSuchDevice")'),
            ('GetDevices', '', 'ao', 'ret = dbus.Array([], signature="o")'),
        ])
        return
    mock.AddMethods(MAIN_IFACE, [
        ('GetDefaultDevice', '', 'o', f'ret = dbus.ObjectPath("{DEVICE_PATH}")'),
        ('GetDevices', '', 'ao', f'ret = [dbus.ObjectPath("{DEVICE_PATH}")]'),
    ])

    fingers = list(parameters.get('fingers', ['right-index-finger']))
    scans = [list(scan) for scan in parameters.get('scans', [])]
    mock.AddObject(DEVICE_PATH, DEVICE_IFACE, {
        'name': 'Test reader',
        'scan-type': parameters.get('scan_type', 'press'),
        'num-enroll-stages': dbus.Int32(5),
    }, [])
    device = dbusmock.get_object(DEVICE_PATH)

    def list_enrolled_fingers(_self, _user):
        if not fingers:
            raise error('NoEnrolledPrints', 'Failed to discover prints')
        return dbus.Array(fingers, signature='s')

    def verify_start(self, _finger):
        if not fingers:
            raise error('NoEnrolledPrints', 'No fingerprints enrolled')
        for result, done in (scans.pop(0) if scans else []):
            self.EmitSignal(DEVICE_IFACE, 'VerifyStatus', 'sb', [result, dbus.Boolean(done)])

    device.AddMethod(DEVICE_IFACE, 'Claim', 's', '', '')
    device.AddMethod(DEVICE_IFACE, 'Release', '', '', '')
    device.AddMethod(DEVICE_IFACE, 'ListEnrolledFingers', 's', 'as', list_enrolled_fingers)
    device.AddMethod(DEVICE_IFACE, 'VerifyStart', 's', '', verify_start)
    device.AddMethod(DEVICE_IFACE, 'VerifyStop', '', '', '')
