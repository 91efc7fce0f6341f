"""A short demonstration of the installed module: build a Coin, print its id, and round-trip it
through its bytes and its JSON dict."""

from zarnext import Coin

coin = Coin(parent_coin_info=bytes([1]) * 32, puzzle_hash=bytes([2]) * 32, amount=1000)
print("coin:     ", coin)
print("coin id:  ", coin.name().hex())

blob = bytes(coin)
assert Coin.from_bytes(blob) == coin
print("bytes:    ", blob.hex(), f"({len(blob)} bytes, round trip ok)")

d = coin.to_json_dict()
assert Coin.from_json_dict(d) == coin
print("json dict:", d, "(round trip ok)")
