"""Every field kind through a generated class: wire form, hash feed, text, JSON and Python
conversions with their exact errors. `Everything` (test-only module) holds one field of each kind.
"""

import collections
import hashlib
import struct
import sys

import pytest

import _binding_check as bc
from conftest import hash_oracle
from _binding_check import Everything, Holder, Inner, Renamed

OUT_OF_RANGE = "out of range integral type conversion attempted"
C_INT = "Python int too large to convert to C int"  # the interpreter's own text

# Field kinds of Everything, in declaration order; a small reference model of the formats.
U = {"u8": 1, "u16": 2, "u32": 4, "u64": 8, "u128": 16}
INNER = ("record", [("a", "u32"), ("b", "bytes")])
FIELDS = [
    ("flag", "bool"), ("small", "u8"), ("port", "u16"), ("height", "u32"), ("cost", "u64"), ("weight", "u128"),
    ("name", "str"), ("memo", "bytes"), ("hash", ("fixed", 32)), ("key", ("fixed", 48)), ("form", ("fixed", 100)),
    ("maybe_height", ("opt", "u32")), ("maybe_inner", ("opt", INNER)), ("inners", ("list", INNER)),
    ("create_coin", ("list", ("tuple", [("fixed", 32), "u64", ("opt", "bytes")]))),
    ("capabilities", ("list", ("tuple", ["u16", "str"]))),
    ("heights", ("list", ("list", "u32"))),
]


def wire(kind, v):
    if kind == "bool":
        return bytes([v])
    if isinstance(kind, str) and kind in U:
        return v.to_bytes(U[kind], "big")
    if kind == "str":
        return wire("bytes", v.encode())
    if kind == "bytes":
        return len(v).to_bytes(4, "big") + v
    tag = kind[0]
    if tag == "fixed":
        return v
    if tag == "opt":
        return b"\x00" if v is None else b"\x01" + wire(kind[1], v)
    if tag == "list":
        return len(v).to_bytes(4, "big") + b"".join(wire(kind[1], x) for x in v)
    if tag == "tuple":
        return b"".join(wire(k, x) for k, x in zip(kind[1], v))
    if tag == "record":
        return b"".join(wire(k, getattr(v, n)) for n, k in kind[1])
    raise AssertionError(kind)


def feed(kind, v):
    le = lambda n: struct.pack("<Q", n)
    if kind == "bool":
        return bytes([v])
    if isinstance(kind, str) and kind in U:
        return v.to_bytes(U[kind], "little")
    if kind == "str":
        return v.encode() + b"\xff"
    if kind == "bytes":
        return le(len(v)) + v
    tag = kind[0]
    if tag == "fixed":
        return le(kind[1]) + v
    if tag == "opt":
        return le(0) if v is None else le(1) + feed(kind[1], v)
    if tag == "list":
        return le(len(v)) + b"".join(feed(kind[1], x) for x in v)
    if tag == "tuple":
        return b"".join(feed(k, x) for k, x in zip(kind[1], v))
    if tag == "record":
        return b"".join(feed(k, getattr(v, n)) for n, k in kind[1])
    raise AssertionError(kind)


H, K, F = bytes(range(32)), b"\x11" * 48, b"\x22" * 100
VALUES = dict(
    flag=True, small=255, port=65535, height=2**32 - 1, cost=2**64 - 1, weight=2**128 - 1, name="a\"b\\\n\u00e9'",
    memo=b"\xab", hash=H, key=K, form=F, maybe_height=0, maybe_inner=Inner(7, b""),
    inners=[Inner(1, b"\x01"), Inner(2, b"")], create_coin=[(H, 5, None), (H, 6, b"")],
    capabilities=[(1, "x"), (65535, "")], heights=[[1, 2], []],
)


def make(**changes):
    return Everything(**dict(VALUES, **changes))


@pytest.fixture
def value():
    return make()


def test_wire_form_digest_and_hash_feed_follow_every_field_kind(value):
    ref_wire = b"".join(wire(k, VALUES[n]) for n, k in FIELDS)
    ref_feed = b"".join(feed(k, VALUES[n]) for n, k in FIELDS)
    assert bytes(value) == ref_wire
    assert value.get_hash() == hashlib.sha256(ref_wire).digest()
    assert hash(value) == hash_oracle(ref_feed)
    assert Everything.from_bytes(ref_wire) == value
    assert Everything.parse_prefix(ref_wire + b"\x00") == (value, len(ref_wire))
    assert hash(Everything.from_bytes(ref_wire)) == hash(value)


def test_absent_and_present_zero_options_differ(value):
    absent = value.replace(maybe_height=None)
    assert absent != value and hash(absent) != hash(value) and absent.get_hash() != value.get_hash()
    assert absent.maybe_height is None and value.maybe_height == 0


def test_text_form(value):
    assert str(value) == (
        'Everything { flag: true, small: 255, port: 65535, height: 4294967295, cost: 18446744073709551615, '
        'weight: 340282366920938463463374607431768211455, name: "a\\"b\\\\\\n\u00e9\'", memo: ab, '
        f"hash: {H.hex()}, key: {K.hex()}, form: {F.hex()}, maybe_height: Some(0), "
        "maybe_inner: Some(Inner { a: 7, b:  }), inners: [Inner { a: 1, b: 01 }, Inner { a: 2, b:  }], "
        f"create_coin: [({H.hex()}, 5, None), ({H.hex()}, 6, Some())], capabilities: [(1, \"x\"), (65535, \"\")], "
        "heights: [[1, 2], []] }"
    )
    assert str(Renamed(1)) == "PyRenamed { x: 1 }"


def test_getters_give_python_forms(value):
    assert value.weight == 2**128 - 1 and value.cost == 2**64 - 1 and value.flag is True
    assert value.create_coin == [(H, 5, None), (H, 6, b"")]
    assert type(value.create_coin[0]) is tuple
    assert value.maybe_inner == Inner(7, b"") and type(value.maybe_inner) is Inner
    assert value.inners is not value.inners and value.maybe_inner is not value.maybe_inner
    got = value.heights
    got[0].append(3)
    assert value.heights == [[1, 2], []]


def test_json_round_trip(value):
    d = value.to_json_dict()
    assert list(d) == [n for n, _ in FIELDS]
    assert d["memo"] == "0xab" and d["hash"] == "0x" + H.hex() and d["weight"] == 2**128 - 1
    assert d["maybe_inner"] == {"a": 7, "b": "0x"}
    assert d["create_coin"] == [["0x" + H.hex(), 5, None], ["0x" + H.hex(), 6, "0x"]]
    assert d["capabilities"] == [[1, "x"], [65535, ""]]
    assert Everything.from_json_dict(d) == value
    # any iterable for a list, any sized and indexable object for a tuple, any mapping for a record
    d2 = dict(d, heights=(iter([1, 2]), ()), capabilities=[{0: 1, 1: "x"}, (65535, "")])
    assert Everything.from_json_dict(d2) == value



@pytest.mark.parametrize(
    "field, bad, exc, text",
    [
        ("capabilities", [[1, "x", 2]], ValueError, "expected 2 elements, got 3"),
        ("create_coin", [["0x" + H.hex(), 5]], ValueError, "expected 3 elements, got 2"),
        ("capabilities", [5], TypeError, None),  # no len()
        ("inners", 5, TypeError, None),  # not iterable
        ("hash", "ab", ValueError, "bytes object is expected to start with 0x"),
        ("heights", ["ab"], TypeError, None),  # a str iterates its characters, which are no ints
        ("memo", "0x1", ValueError, "invalid hex"),
        ("form", "0x" + "22" * 99, ValueError, "invalid length 99 expected 100"),
        ("flag", 1, TypeError, "'int' object cannot be converted to 'PyBool'"),
        ("small", 256, OverflowError, OUT_OF_RANGE),
        ("small", 2**40, OverflowError, C_INT),
        ("port", 2**31, OverflowError, C_INT),
        ("port", 65536, OverflowError, OUT_OF_RANGE),
        ("cost", -1, OverflowError, None),
        ("maybe_inner", {"a": 1}, KeyError, "b"),
        ("name", b"x", TypeError, "'bytes' object cannot be converted to 'PyString'"),
    ],
)
def test_json_errors(value, field, bad, exc, text):
    d = dict(value.to_json_dict(), **{field: bad})
    with pytest.raises(exc) as info:
        Everything.from_json_dict(d)
    if text is not None:
        assert info.value.args == (text,)


def test_wire_errors(value):
    base = bytes(value)
    offset = {}
    pos = 0
    for n, k in FIELDS:
        offset[n] = pos
        pos += len(wire(k, VALUES[n]))

    def patched(field, byte):
        b = bytearray(base)
        b[offset[field]] = byte
        return bytes(b)

    name_at = offset["name"] + 4  # first UTF-8 byte of the string
    bad_utf8 = bytearray(base)
    bad_utf8[name_at] = 0xFF
    cases = [
        (patched("flag", 2), "invalid bool encoding"),
        (patched("maybe_height", 2), "invalid optional encoding"),
        (bytes(bad_utf8), "invalid string encoding"),
        (base[:-1], "unexpected end of buffer"),
        (base + b"\x00", "input buffer too large"),
        (base[: offset["inners"]] + b"\xff\xff\xff\xff", "unexpected end of buffer"),  # a huge count, no elements
    ]
    for data, text in cases:
        with pytest.raises(ValueError) as info:
            Everything.from_bytes(data)
        assert info.value.args == (text,)


class Index:
    def __init__(self, v):
        self.v = v

    def __index__(self):
        if isinstance(self.v, BaseException):
            raise self.v
        return self.v


class Sub(bytes):
    pass


class SubStr(str):
    pass


# (field, value, converted value or exception type, exact text or None). TypeErrors are named after
# the field by the constructor and left unnamed by replace.
CONVERSIONS = [
    ("flag", False, False, None),
    ("flag", 1, TypeError, "'int' object cannot be converted to 'PyBool'"),
    ("flag", None, TypeError, "'NoneType' object cannot be converted to 'PyBool'"),
    ("small", True, 1, None),
    ("small", Index(7), 7, None),
    ("small", 256, OverflowError, OUT_OF_RANGE),
    ("small", -1, OverflowError, OUT_OF_RANGE),
    # u8/u16: the interpreter's C int conversion first (signed 32 bits), then the range
    ("small", 2**63, OverflowError, C_INT),
    ("small", 2**31 - 1, OverflowError, OUT_OF_RANGE),
    ("small", 2**31, OverflowError, C_INT),
    ("small", -(2**31), OverflowError, OUT_OF_RANGE),
    ("small", -(2**31) - 1, OverflowError, C_INT),
    ("small", 2**40, OverflowError, C_INT),
    ("small", Index(2**40), OverflowError, C_INT),
    ("small", 2.0, TypeError, "'float' object cannot be interpreted as an integer"),
    ("small", Index(ValueError("boom")), ValueError, "boom"),
    ("small", Index(TypeError("boom")), TypeError, "boom"),
    ("port", 65536, OverflowError, OUT_OF_RANGE),
    ("port", 2**31 - 1, OverflowError, OUT_OF_RANGE),  # beyond 16 bits but within a C int
    ("port", 2**40, OverflowError, C_INT),
    ("port", -1, OverflowError, OUT_OF_RANGE),
    ("height", 2**32, OverflowError, OUT_OF_RANGE),
    ("height", -1, OverflowError, "can't convert negative int to unsigned"),
    ("height", 2**64, OverflowError, "int too big to convert"),
    ("cost", -1, OverflowError, "can't convert negative int to unsigned"),
    ("weight", 2**64, 2**64, None),
    ("weight", 2**128, OverflowError, "int too big to convert"),
    ("weight", -1, OverflowError, "can't convert negative int to unsigned"),
    ("name", SubStr("s"), "s", None),
    ("name", b"s", TypeError, "'bytes' object cannot be converted to 'PyString'"),
    ("name", "\ud800", UnicodeEncodeError, None),
    ("memo", Sub(b"xy"), b"xy", None),
    ("memo", bytearray(b"x"), TypeError, "'bytearray' object cannot be converted to 'PyBytes'"),
    ("memo", memoryview(b"x"), TypeError, "'memoryview' object cannot be converted to 'PyBytes'"),
    ("hash", bytes(31), ValueError, "could not convert slice to array"),
    ("key", bytes(47), ValueError, "could not convert slice to array"),
    ("form", "x" * 100, TypeError, "'str' object cannot be converted to 'PyBytes'"),
    ("maybe_height", None, None, None),
    ("maybe_height", 2**32, OverflowError, OUT_OF_RANGE),
    ("maybe_inner", 5, TypeError, "'int' object cannot be converted to 'Inner'"),
    ("inners", (Inner(1, b""),), [Inner(1, b"")], None),
    ("inners", collections.deque([Inner(1, b"")]), [Inner(1, b"")], None),
    ("inners", [Inner(1, b""), 5], TypeError, "'int' object cannot be converted to 'Inner'"),
    ("inners", "ab", TypeError, "a str cannot be extracted into a list"),
    ("inners", {Inner(1, b""): 1}, TypeError, "'dict' object cannot be converted to 'Sequence'"),
    ("inners", set(), TypeError, "'set' object cannot be converted to 'Sequence'"),
    ("inners", (x for x in []), TypeError, "'generator' object cannot be converted to 'Sequence'"),
    ("inners", None, TypeError, "'NoneType' object cannot be converted to 'Sequence'"),
    ("heights", [b"\x01\x02", range(3)], [[1, 2], [0, 1, 2]], None),
    ("heights", ["ab"], TypeError, "a str cannot be extracted into a list"),
    ("create_coin", [[H, 1, None]], TypeError, "'list' object cannot be converted to 'PyTuple'"),
    ("create_coin", [(H, 1)], ValueError, "expected tuple of length 3, but got tuple of length 2"),
    ("create_coin", [(H[:31], 1, None)], ValueError, "could not convert slice to array"),
    ("create_coin", [(H, 1, 5)], TypeError, "'int' object cannot be converted to 'PyBytes'"),
    ("capabilities", [(70000, "x")], OverflowError, OUT_OF_RANGE),
    ("capabilities", [(2**32, "x")], OverflowError, C_INT),
]


@pytest.mark.parametrize("field, given, expected, text", CONVERSIONS)
def test_conversions(value, field, given, expected, text):
    if isinstance(expected, type) and issubclass(expected, BaseException):
        with pytest.raises(expected) as info:
            make(**{field: given})
        named = expected is TypeError
        if text is not None:
            assert str(info.value) == (f"argument '{field}': {text}" if named else text)
        with pytest.raises(expected) as info:
            value.replace(**{field: given})
        if text is not None:
            assert str(info.value) == text
        return
    assert getattr(make(**{field: given}), field) == expected
    assert getattr(value.replace(**{field: given}), field) == expected


def test_prefix_applies_to_exact_type_errors_only_and_keeps_the_cause():
    class MyTypeError(TypeError):
        pass

    cause = KeyError("inner")

    class Raising:
        def __index__(self):
            try:
                raise cause
            except KeyError as e:
                raise TypeError("outer") from e

    with pytest.raises(TypeError) as info:
        make(small=Raising())
    assert str(info.value) == "argument 'small': outer" and info.value.__cause__ is cause
    with pytest.raises(MyTypeError) as info:
        make(small=Index(MyTypeError("sub")))
    assert str(info.value) == "sub"


class LyingLength:
    """A sequence whose __len__ claims far more items than __getitem__ yields."""

    def __init__(self, items, length):
        self.items, self.length = items, length

    def __len__(self):
        if isinstance(self.length, BaseException):
            raise self.length
        return self.length

    def __getitem__(self, i):
        return self.items[i]


@pytest.mark.parametrize("length", [sys.maxsize, 2**31, 0, RuntimeError("no length")])
def test_sequence_length_is_only_a_hint(length):
    items = [Inner(1, b""), Inner(2, b"")]
    assert make(inners=LyingLength(items, length)).inners == items
    assert make(heights=[LyingLength([1, 2, 3], length)]).heights == [[1, 2, 3]]


def test_sequence_iteration_errors_pass_through():
    class Broken:
        def __getitem__(self, i):
            if i == 1:
                raise ZeroDivisionError("item")
            return Inner(0, b"")

    with pytest.raises(ZeroDivisionError):
        make(inners=Broken())


def test_class_fields_are_copied():
    inner = Inner(1, b"\x01")
    e = make(maybe_inner=inner, inners=[inner])
    assert e.maybe_inner == inner and e.maybe_inner is not inner
    assert e.inners[0] == inner and e.inners[0] is not inner


def test_native_self_check_text():
    bc.self_check(Inner(1, b""))
    with pytest.raises(TypeError) as info:
        bc.self_check(5)
    assert str(info.value) == "'int' object cannot be converted to 'Inner'"


def test_native_panic_reaches_python_as_panic_exception(capfd):
    with pytest.raises(bc.PanicException) as info:
        bc.panic("broken invariant")
    assert info.value.args == ("broken invariant",)
    assert not isinstance(info.value, Exception)
    assert "broken invariant" in capfd.readouterr().err
    assert Inner(1, b"").a == 1  # the interpreter goes on


def test_parameter_errors():
    args = [VALUES[n] for n, _ in FIELDS]
    with pytest.raises(TypeError) as info:
        Everything(*args[:-2])
    assert str(info.value) == "Everything.__new__() missing 2 required positional arguments: 'capabilities' and 'heights'"
    with pytest.raises(TypeError) as info:
        Everything(*args[:-3])
    assert str(info.value) == (
        "Everything.__new__() missing 3 required positional arguments: 'create_coin', 'capabilities', and 'heights'"
    )
    with pytest.raises(TypeError) as info:
        Everything(*args, 1, flag=True)  # the positional count is reported first
    assert str(info.value) == "Everything.__new__() takes 17 positional arguments but 18 were given"
    with pytest.raises(TypeError) as info:
        Inner(1, b"", 3)
    assert str(info.value) == "Inner.__new__() takes 2 positional arguments but 3 were given"
    with pytest.raises(TypeError) as info:
        Inner(b=b"", c=1, a=1)
    assert str(info.value) == "Inner.__new__() got an unexpected keyword argument 'c'"
    with pytest.raises(TypeError) as info:
        Inner(1, b"", a=2)
    assert str(info.value) == "Inner.__new__() got multiple values for argument 'a'"
    assert Inner(b=b"x", a=1) == Inner(1, b"x") == Inner.__new__(Inner, 1, b=b"x")


def test_class_addition_and_all():
    import types

    m = types.ModuleType("scratch")
    bc.add_inner_to(m)  # no __all__ yet: one is made
    assert m.__all__ == ["Inner"] and m.Inner is Inner

    class MyList(list):
        pass

    m = types.ModuleType("scratch")
    m.__all__ = MyList(["x"])
    bc.add_inner_to(m)
    assert m.__all__ == ["x", "Inner"] and type(m.__all__) is MyList

    m = types.ModuleType("scratch")
    m.__all__ = ("x",)
    with pytest.raises(TypeError) as info:
        bc.add_inner_to(m)
    assert str(info.value) == "'tuple' object cannot be converted to 'PyList'"
    assert not hasattr(m, "Inner")


def test_class_attributes_are_stored_once():
    assert Renamed.SIZE == 48 and type(Renamed.SIZE) is int
    assert Renamed.SELF is Renamed  # its value function asked for the type while it was being filled
    assert not hasattr(Inner, "SIZE")


# The String text form: characters of each class of the Unicode Character Database the build is
# pinned to (15.0), hand-picked because this interpreter's unicodedata may have another version.
# None: printed unchanged; else the escape.
TEXT_CHARACTERS = [
    ("A", None), (" ", None), ("~", None), ("'", None),
    ("\x00", "\\0"), ("\t", "\\t"), ("\n", "\\n"), ("\r", "\\r"), ('"', '\\"'), ("\\", "\\\\"),
    ("\x01", "\\u{1}"), ("\x1b", "\\u{1b}"), ("\x7f", "\\u{7f}"), ("\x85", "\\u{85}"),  # Cc
    ("\u00ad", "\\u{ad}"), ("\u200b", "\\u{200b}"), ("\ufeff", "\\u{feff}"), ("\U000e0001", "\\u{e0001}"),  # Cf
    ("\u2028", "\\u{2028}"), ("\u2029", "\\u{2029}"),  # Zl, Zp
    ("\u00a0", "\\u{a0}"), ("\u3000", "\\u{3000}"), ("\u2009", "\\u{2009}"),  # Zs other than U+0020
    ("\u0301", "\\u{301}"), ("\u20dd", "\\u{20dd}"), ("\uff9e", "\\u{ff9e}"), ("\U000e0100", "\\u{e0100}"),  # Grapheme_Extend
    ("\U00011f00", "\\u{11f00}"),  # a nonspacing mark assigned in 15.0
    ("\u0378", "\\u{378}"), ("\uffff", "\\u{ffff}"), ("\U0010ffff", "\\u{10ffff}"), ("\U000e0080", "\\u{e0080}"),  # Cn
    ("\ue000", "\\u{e000}"), ("\U000f0000", "\\u{f0000}"),  # Co
    ("\u00e9", None), ("\u4e2d", None), ("\u05d0", None), ("\u0903", None),  # letters, a spacing mark
    ("\U0001f600", None), ("\U0001fae8", None),  # emoji, one assigned in 15.0
]


@pytest.mark.parametrize("ch, escaped", TEXT_CHARACTERS)
def test_string_text_form_escapes(ch, escaped):
    shown = ch if escaped is None else escaped
    text = str(make(name="<" + ch + ">"))
    assert f'name: "<{shown}>", memo:' in text


def test_string_text_form_of_a_mixed_string():
    assert 'name: "e\\u{301}\\u{a0}x y\\u{2028}\u4e2d", memo' in str(make(name="e\u0301\u00a0x y\u2028\u4e2d"))


def test_buffer_formats_and_refusals():
    import array
    import ctypes

    wire = bytes(Inner(1, b"\x05"))
    for blob in (
        bytearray(wire), memoryview(wire), memoryview(wire).cast("c"), memoryview(wire).cast("B"),
        array.array("B", wire), memoryview(wire).cast("c").cast("B"),
    ):
        assert Inner.from_bytes(blob) == Inner(1, b"\x05")
        assert Inner.parse_prefix(blob) == (Inner(1, b"\x05"), len(wire))
    for blob in (
        memoryview(wire).cast("b"), memoryview(wire).cast("?"), array.array("b", wire), array.array("u", "ab"),
        memoryview(bytes(8)).cast("H"), memoryview(bytes(8)).cast("c", shape=[2, 4]).cast("b"),
    ):
        for method in (Inner.from_bytes, Inner.parse_prefix):
            with pytest.raises(BufferError) as info:
                method(blob)
            assert info.value.args == ("buffer contents are not compatible with u8",)
    # ctypes arrays export no strides; the check comes before the format's
    for blob in ((ctypes.c_ubyte * len(wire)).from_buffer_copy(wire), (ctypes.c_byte * 4)()):
        for method in (Inner.from_bytes, Inner.parse_prefix):
            with pytest.raises(BufferError) as info:
                method(blob)
            assert info.value.args == ("strides is null",)
    for blob in ("abc", 5, None, [1, 2]):
        for method in (Inner.from_bytes, Inner.parse_prefix):
            with pytest.raises(TypeError) as info:
                method(blob)
            assert str(info.value) == f"argument 'blob': a bytes-like object is required, not '{type(blob).__name__}'"
    with pytest.raises(TypeError) as info:
        Inner.from_bytes(blob="abc")
    assert str(info.value).startswith("argument 'blob': ")


def call_with_dict(f, args, kwargs):
    """Calls f(*args, **kwargs) through the C API, so a non-str key reaches the callee."""
    import ctypes

    call = ctypes.pythonapi.PyObject_Call
    call.restype = ctypes.py_object
    call.argtypes = [ctypes.py_object, ctypes.py_object, ctypes.py_object]
    return call(f, tuple(args), kwargs)


def test_argument_binding_texts():
    c = Inner(1, b"")
    cases = [
        (lambda: Inner.from_bytes(), "Inner.from_bytes() missing 1 required positional argument: 'blob'"),
        (lambda: Inner.parse_prefix(b"", b""), "Inner.parse_prefix() takes 1 positional arguments but 2 were given"),
        (lambda: Inner.from_bytes(b"", blob=b""), "Inner.from_bytes() got multiple values for argument 'blob'"),
        (lambda: Inner.from_bytes(data=b""), "Inner.from_bytes() got an unexpected keyword argument 'data'"),
        (lambda: Inner.from_json_dict(), "Inner.from_json_dict() missing 1 required positional argument: 'o'"),
        (lambda: c.__deepcopy__(), "Inner.__deepcopy__() missing 1 required positional argument: 'memo'"),
        (lambda: c.__deepcopy__({}, {}), "Inner.__deepcopy__() takes 1 positional arguments but 2 were given"),
        (lambda: c.replace(1), "Inner.replace() takes 0 positional arguments but 1 was given"),
        (lambda: c.replace(1, 2), "Inner.replace() takes 0 positional arguments but 2 were given"),
        (lambda: Inner(), "Inner.__new__() missing 2 required positional arguments: 'a' and 'b'"),
        (lambda: Inner(b=b""), "Inner.__new__() missing 1 required positional argument: 'a'"),
        (lambda: Inner(c=1), "Inner.__new__() got an unexpected keyword argument 'c'"),  # keywords before missing
        (lambda: Inner(1, 2, 3, c=1), "Inner.__new__() takes 2 positional arguments but 3 were given"),
        (lambda: Inner(1, a=1, c=1), "Inner.__new__() got multiple values for argument 'a'"),  # in keyword order
        (lambda: Inner(1, c=1, a=1), "Inner.__new__() got an unexpected keyword argument 'c'"),
        (lambda: Inner.__new__(Inner, 1, **{"b": b"", "\u00e9": 1}),
         "Inner.__new__() got an unexpected keyword argument '\u00e9'"),
        (lambda: call_with_dict(Inner.__new__, [Inner, 1], {5: 1, "b": b""}),
         "'int' object cannot be converted to 'PyString'"),
        (lambda: call_with_dict(Inner.__new__, [Inner, 1], {"b": b"", b"a": 1}),
         "'bytes' object cannot be converted to 'PyString'"),
    ]
    for call, text in cases:
        with pytest.raises(TypeError) as info:
            call()
        assert str(info.value) == text
    # replace names no field by a key that is not a str, and leaves the value alone
    for key in (5, b"a"):
        with pytest.raises(KeyError) as info:
            call_with_dict(c.replace, [], {key: 1})
        assert info.value.args == (f"unknown field {key!r}",)
    assert c == Inner(1, b"")
    # The prefixed error of a conversion keeps its own type's refusal text.
    with pytest.raises(TypeError) as info:
        Inner(a="1", b=b"")
    assert str(info.value) == "argument 'a': 'str' object cannot be interpreted as an integer"


# Holder: the same record as an OptionBox (boxed) and as a std::optional (plain), and a NodeType.
def test_heap_optional_behaves_as_the_inline_one():
    i = Inner(7, b"\x01")
    for inner in (None, i):
        h = Holder(inner, inner, 1)
        flag = b"\x00" if inner is None else b"\x01" + bytes(inner)
        assert bytes(h) == flag + flag + b"\x01"
        assert h.get_hash() == hashlib.sha256(bytes(h)).digest()
        one = struct.pack("<Q", 0) if inner is None else struct.pack("<Q", 1) + feed(INNER, inner)
        assert hash(h) == hash_oracle(one + one + b"\x01")
        assert h.boxed == h.plain == inner
        if inner is not None:
            assert h.boxed is not h.boxed and type(h.boxed) is Inner
        some = "None" if inner is None else "Some(Inner { a: 7, b: 01 })"
        assert str(h) == f"Holder {{ boxed: {some}, plain: {some}, kind: FullNode }}"
        d = h.to_json_dict()
        assert d["boxed"] == d["plain"] == (None if inner is None else {"a": 7, "b": "0x01"})
        assert Holder.from_json_dict(d) == h and Holder.from_bytes(bytes(h)) == h
        assert h.replace(boxed=None) == Holder(None, inner, 1)
    b = bytes(Holder(i, None, 1))
    for bad, text in ((b"\x02" + b[1:], "invalid optional encoding"), (b[:5], "unexpected end of buffer")):
        with pytest.raises(ValueError) as info:
            Holder.from_bytes(bad)
        assert info.value.args == (text,)
    with pytest.raises(TypeError) as info:
        Holder(5, None, 1)
    assert str(info.value) == "argument 'boxed': 'int' object cannot be converted to 'Inner'"
    with pytest.raises(TypeError) as info:
        Holder(None, None, 1).replace(boxed=5)
    assert str(info.value) == "'int' object cannot be converted to 'Inner'"
    with pytest.raises(KeyError):
        Holder.from_json_dict({"boxed": {"a": 1}, "plain": None, "kind": 1})


@pytest.mark.parametrize(
    "code, exc, text",
    [
        (7, None, None),
        (True, None, None),
        (Index(3), None, None),
        (0, ValueError, "invalid enum value"),
        (8, ValueError, "invalid enum value"),
        (256, OverflowError, OUT_OF_RANGE),
        (-1, OverflowError, OUT_OF_RANGE),
        (2**31, OverflowError, C_INT),
        (2**40, OverflowError, C_INT),
        ("1", TypeError, "'str' object cannot be interpreted as an integer"),
    ],
)
def test_enum_field_conversions(code, exc, text):
    base = Holder(None, None, 1)
    entries = [
        (lambda: Holder(None, None, code), "kind"),
        (lambda: base.replace(kind=code), None),
        (lambda: Holder.from_json_dict({"boxed": None, "plain": None, "kind": code}), None),
    ]
    for build, arg in entries:
        if exc is None:
            assert build().kind == int(code.__index__())
            continue
        with pytest.raises(exc) as info:
            build()
        want = f"argument '{arg}': {text}" if arg and exc is TypeError else text
        assert str(info.value) == want
    if exc is None:
        assert Holder.from_bytes(b"\x00\x00" + bytes([int(code.__index__())])).kind == int(code.__index__())


@pytest.mark.parametrize("byte", [0, 8, 255])
def test_enum_wire_refusal(byte):
    with pytest.raises(ValueError) as info:
        Holder.from_bytes(b"\x00\x00" + bytes([byte]))
    assert info.value.args == ("invalid enum value",)
