#!/usr/bin/env python3
"""Writes seeds for fuzz_net_server: records (op, peer slot, 16-bit length, payload) of client messages,
one seed per theme: every value type, a wrong-version hello, a second hello, big tables and arrays, every
request, streams by call id in their compact form, server batches. Usage: make_net_seeds.py OUT_DIR"""
import struct, sys, os

def pack(v):
    if isinstance(v, bool): return b'\xc3' if v else b'\xc2'
    if isinstance(v, int):
        if 0 <= v < 128: return bytes([v])
        if -32 <= v < 0: return struct.pack('b', v)
        return b'\xd2' + struct.pack('>i', v)
    if isinstance(v, float): return b'\xca' + struct.pack('>f', v)
    if isinstance(v, str):
        b = v.encode()
        return (bytes([0xa0 | len(b)]) if len(b) < 32 else b'\xd9' + bytes([len(b)]) if len(b) < 256 else b'\xda' + struct.pack('>H', len(b))) + b
    if isinstance(v, bytes): return (b'\xc4' + bytes([len(v)]) if len(v) < 256 else b'\xc5' + struct.pack('>H', len(v))) + v
    if isinstance(v, list):
        return (bytes([0x90 | len(v)]) if len(v) < 16 else b'\xdc' + struct.pack('>H', len(v))) + b''.join(pack(x) for x in v)
    if isinstance(v, dict):
        return (bytes([0x80 | len(v)]) if len(v) < 16 else b'\xde' + struct.pack('>H', len(v))) + b''.join(pack(k) + pack(x) for k, x in v.items())
    raise TypeError(v)

def floats(*f): return b''.join(struct.pack('<f', x) for x in f)
VALUES = {'i': [0, -7], 'b': [1, True], 'f': [2, 1.5], 's': [3, 'text'], 'ia': [4, [1, 2, 3]], 'ba': [5, [True, False]],
          'fa': [6, floats(0.25, -3.0)], 'sa': [7, ['a', '']], 'va': [8, floats(1, 2, 3, -0.5, 0, 9)]}
T = {'Hello': 1, 'JoinRandom': 2, 'CreateRoom': 3, 'JoinRoom': 4, 'LeaveRoom': 5, 'SetRoomProps': 6, 'SetPlayerProps': 7,
     'SetRoomFlags': 8, 'SetMaster': 9, 'Call': 10, 'CreateObject': 11, 'LoadScene': 12, 'Ping': 13, 'DestroyObject': 14,
     'DeclareCall': 15, 'StreamCall': 16, 'PlayerLeft': 68, 'StreamReceived': 80}

# The compact form: varints, signed ones zigzagged; a value is its type byte and payload; floats in fixed point,
# or raw singles when one of them is past its range.
def var(n):
    out = b''
    while n >= 0x80:
        out += bytes([(n & 0x7f) | 0x80]); n >>= 7
    return out + bytes([n])
def zz(n): return var((n << 1) ^ (n >> 63) if n < 0 else n << 1)
def fixed(*f): return bytes([10]) + b''.join(zz(int(x * 1024)) for x in f)
COMPACT = [bytes([0]) + zz(-7), bytes([1, 1]), bytes([2]) + floats(1.5), bytes([3]) + var(4) + b'text',
           bytes([4]) + var(2) + zz(1) + zz(-2), bytes([5]) + var(3) + bytes([5]), bytes([6]) + var(2) + fixed(0.25, -3.0),
           bytes([7]) + var(1) + var(1) + b'a', bytes([8]) + var(1) + fixed(1, 2, 3), bytes([6]) + var(2) + bytes([0]) + floats(7.0, 3e9)]
def stream(view, cid, to, args, actor=None):
    return bytes([T['StreamCall']]) + zz(view) + bytes([cid, to]) + (zz(actor) if actor is not None else b'') + var(len(args)) + b''.join(args)
def batch(*msgs): return b'\xc1' + b''.join(var(len(m)) + m for m in msgs)

def msg(t, **f): return pack({'t': T[t], **f})
def rec(payload, slot=0, op=0): return bytes([op, slot]) + struct.pack('<H', len(payload)) + payload
def tick(ms): return rec(b'\x00' * (ms // 37), op=3)

seeds = {
  'values': [rec(msg('SetRoomProps', p=VALUES)), rec(msg('SetPlayerProps', a=1, p=VALUES), 1),
             rec(msg('Call', v=100001, n='Sync', to=0, args=list(VALUES.values())), 0, 1)],
  'hellos': [rec(msg('Hello', app='tumblix', ver='0', n='old'), 3), rec(msg('Hello', app='tumblix', ver='1', n='again'), 1),
             rec(b'', 2, 2), rec(msg('Ping', c=5), 0), rec(msg('Hello', app='tumblix', ver='1', n='new'), 0), tick(3000)],
  'big': [rec(msg('SetRoomProps', p={('k%d' % i): [3, 'x' * 200] for i in range(12)})),
          rec(msg('Call', v=200001, n='Big', to=1, args=[[8, floats(*([1.0] * 600))], [7, ['y' * 300] * 10]]), 1)],
  'requests': [rec(msg('CreateRoom', n='S', vis=True, open=True, max=2), 3), rec(msg('JoinRoom', n='S'), 2),
               rec(msg('LeaveRoom'), 1), rec(msg('JoinRandom'), 1), rec(msg('SetRoomFlags', open=False), 0),
               rec(msg('SetMaster', a=2), 0), rec(msg('LoadScene', n='PlayScene'), 1), rec(msg('LoadScene', n='PlayScene'), 0),
               rec(msg('CreateObject', v=100002, n='SceneProp/Ball', pos=[0.0, 1.0, 2.0], rot=[0.0, 0.0, 0.0, 1.0], room=True)),
               rec(msg('DestroyObject', v=100002)), rec(msg('DestroyObject', v=100001), 1), rec(msg('Ping', c=1), 2)],
  'limits': [rec(msg('JoinRoom', n='R'), 3), rec(b'', 3, 2), rec(msg('Hello', app='tumblix', ver='1', n='s'), 3),
             rec(msg('JoinRoom', n='R'), 3), rec(msg('LeaveRoom'), 1), rec(msg('CreateRoom', n='', vis=True, open=True, max=0), 1),
             rec(msg('LeaveRoom'), 2), rec(msg('CreateRoom', n='S3', vis=True, open=True, max=2), 2),
             rec(msg('CreateRoom', n='S4', vis=True, open=True, max=2), 3)]
            + [rec(msg('CreateObject', v=100002 + k, n='Character', pos=[0.0, 0.0, 0.0], rot=[0.0, 0.0, 0.0, 1.0], room=False))
               for k in range(6)]
            + [rec(msg('CreateObject', v=100002, n='Character', pos=[0.0, 0.0, 0.0], rot=[0.0, 0.0, 0.0, 1.0], room=False)),
               rec(msg('Call', v=100002, n='X', to=2, a=9, args=[])), rec(msg('Call', v=100002, n='X', to=2, a=1, args=[]))],
  'streams': [rec(stream(200001, 1, 1, COMPACT), 1, 1), rec(stream(200001, 1, 2, [COMPACT[0]], actor=1), 1, 1),
              rec(msg('DeclareCall', n='RpcSyncRigidbodyVelocities'), 0), rec(stream(100001, 2, 0, COMPACT[6:9]), 0, 1),
              rec(stream(100001, 9, 0, []), 0, 1), rec(stream(200001, 1, 1, COMPACT), 1, 0),
              rec(batch(pack({'t': T['PlayerLeft'], 'a': 5}), bytes([T['StreamReceived']]) + zz(2) + zz(200001) + bytes([1]) + var(2) + COMPACT[0] + COMPACT[6]), 2, 1)],
  'flood': [rec(msg('Call', v=200001, n='Spam', to=1, args=[]), 1)] * 150 + [tick(1000)],
}
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for name, records in seeds.items():
    with open(os.path.join(out, 'seed-' + name), 'wb') as f:
        f.write(b''.join(records))
