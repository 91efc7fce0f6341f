#!/usr/bin/env python3
# Independent model of SipHash-c-d used once to compute the vectors recorded in siphash_test.cpp.
# Run: python3 platform/tests/siphash_reference.py
# Straightforward SipHash-c-d, written from the paper's description, for test vectors.
M=(1<<64)-1
def rotl(x,b): return ((x<<b)|(x>>(64-b)))&M
def siphash(c,d,k0,k1,msg):
    v0=k0^0x736f6d6570736575; v1=k1^0x646f72616e646f6d
    v2=k0^0x6c7967656e657261; v3=k1^0x7465646279746573
    def rnd():
        nonlocal v0,v1,v2,v3
        v0=(v0+v1)&M; v1=rotl(v1,13); v1^=v0; v0=rotl(v0,32)
        v2=(v2+v3)&M; v3=rotl(v3,16); v3^=v2
        v0=(v0+v3)&M; v3=rotl(v3,21); v3^=v0
        v2=(v2+v1)&M; v1=rotl(v1,17); v1^=v2; v2=rotl(v2,32)
    b=len(msg)
    padded=msg+bytes((8-(b+1)%8)%8)+bytes([b&0xff])
    for i in range(0,len(padded),8):
        m=int.from_bytes(padded[i:i+8],'little')
        v3^=m
        for _ in range(c): rnd()
        v0^=m
    v2^=0xff
    for _ in range(d): rnd()
    return v0^v1^v2^v3
key=bytes(range(16)); k0=int.from_bytes(key[:8],'little'); k1=int.from_bytes(key[8:],'little')
# Paper (Aumasson, Bernstein), Appendix A: SipHash-2-4, key 00..0f, message 00..0e.
assert siphash(2,4,k0,k1,bytes(range(15)))==0xa129ca6149be45e5
print("2-4 paper vector ok")
for n in (0,1,7,8,9,15,16,63):
    print("24 key 00..0f len",n, hex(siphash(2,4,k0,k1,bytes(range(n)))))
for n in (0,1,7,8,9,15,16,63):
    print("13 key 00..0f len",n, hex(siphash(1,3,k0,k1,bytes(range(n)))))
for n in (0,1,7,8,9,15,16,63):
    print("13 zero keys len",n, hex(siphash(1,3,0,0,bytes(range(n)))))
# Coin-like hash feed: 32 LE, 32x01, 32 LE, 32x02, 1000 LE
feed=(32).to_bytes(8,'little')+b'\x01'*32+(32).to_bytes(8,'little')+b'\x02'*32+(1000).to_bytes(8,'little')
h=siphash(1,3,0,0,feed); s=h-(1<<64) if h>=1<<63 else h
print("coin feed", hex(h), s if s!=-1 else -2)
