"""The module and the shape of its classes: names, sizes, flags, docs, calling conventions."""

import ctypes
import inspect
import weakref

import pytest

import zarnext
from zarnext import Coin

METH_VARARGS, METH_KEYWORDS, METH_NOARGS, METH_FASTCALL, METH_STATIC = 0x1, 0x2, 0x4, 0x80, 0x20
Py_TPFLAGS_BASETYPE, Py_TPFLAGS_HAVE_GC = 1 << 10, 1 << 14
Py_TPFLAGS_IMMUTABLETYPE, Py_TPFLAGS_DISALLOW_INSTANTIATION = 1 << 8, 1 << 7


def method_flags(cls, name):
    """ml_flags of a method's PyMethodDef, read through the descriptor (or the static function)."""
    member = vars(cls)[name]
    if isinstance(member, staticmethod):
        func = member.__func__  # PyCFunctionObject: header, then m_ml
        ml = ctypes.c_void_p.from_address(id(func) + 16).value
    else:  # PyMethodDescrObject: header, d_type, d_name, d_qualname, then d_method
        ml = ctypes.c_void_p.from_address(id(member) + 40).value
    return ctypes.c_int.from_address(ml + 16).value  # PyMethodDef: ml_name, ml_meth, ml_flags


def test_module_has_no_doc():
    assert zarnext.__doc__ == ""


def test_coin_type_values():
    assert Coin.__module__ == "builtins"
    assert Coin.__name__ == Coin.__qualname__ == "Coin"
    assert Coin.__basicsize__ == 16 + 72 and Coin.__itemsize__ == 0
    assert Coin.__base__ is object
    assert Coin.__flags__ & (Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC) == 0
    assert Coin.__flags__ & (Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION) == 0
    assert Coin.__text_signature__ == "(parent_coin_info, puzzle_hash, amount)"
    assert Coin.__doc__ == ""
    assert str(inspect.signature(Coin)) == "(parent_coin_info, puzzle_hash, amount)"


def test_instances_have_no_dict_and_no_weak_references(coin):
    with pytest.raises(TypeError):
        weakref.ref(coin)
    with pytest.raises(AttributeError):
        coin.colour = 1
    with pytest.raises(AttributeError):
        coin.amount = 5
    with pytest.raises(TypeError, match="not an acceptable base type"):
        type("X", (Coin,), {})


def test_member_order_and_docs():
    names = [n for n in vars(Coin) if not n.startswith("__") or n in ("__bytes__", "__deepcopy__", "__copy__")]
    assert names == [
        "replace", "from_json_dict", "to_json_dict", "from_bytes", "parse_prefix", "get_hash", "to_bytes",
        "__bytes__", "__deepcopy__", "__copy__", "name", "parent_coin_info", "puzzle_hash", "amount",
    ]
    sigs = {
        "from_bytes": "(blob)", "parse_prefix": "(blob)", "from_json_dict": "(o)", "get_hash": "($self)",
        "to_bytes": "($self)", "__bytes__": "($self)", "__deepcopy__": "($self, memo)", "__copy__": "($self)",
        "to_json_dict": "($self)", "replace": "($self, **kwargs)", "name": "($self)",
    }
    for name, sig in sigs.items():
        member = getattr(Coin, name)
        assert member.__text_signature__ == sig, name
        assert member.__doc__ is None, name  # the doc is only the signature
    for field in ("parent_coin_info", "puzzle_hash", "amount"):
        assert vars(Coin)[field].__doc__ == ""


@pytest.mark.parametrize(
    "name, flags",
    [
        ("from_bytes", METH_FASTCALL | METH_KEYWORDS | METH_STATIC),
        ("parse_prefix", METH_FASTCALL | METH_KEYWORDS | METH_STATIC),
        ("from_json_dict", METH_FASTCALL | METH_KEYWORDS | METH_STATIC),
        ("get_hash", METH_NOARGS),
        ("to_bytes", METH_NOARGS),
        ("__bytes__", METH_NOARGS),
        ("__copy__", METH_NOARGS),
        ("to_json_dict", METH_NOARGS),
        ("name", METH_NOARGS),
        ("__deepcopy__", METH_FASTCALL | METH_KEYWORDS),
        ("replace", METH_VARARGS | METH_KEYWORDS),
    ],
)
def test_calling_conventions(name, flags):
    assert method_flags(Coin, name) == flags
    assert isinstance(vars(Coin)[name], staticmethod) == bool(flags & METH_STATIC)


def test_type_is_the_same_object_on_every_path(coin):
    assert type(coin) is Coin
    assert type(Coin.from_bytes(bytes(coin))) is Coin
    assert type(coin.replace()) is Coin
    assert type(Coin.parse_prefix(bytes(coin))[0]) is Coin


def test_panic_exception_is_not_an_exception(coin):
    with pytest.raises(BaseException) as info:
        Coin.from_bytes(memoryview(bytes(coin) * 2)[::2])
    assert not isinstance(info.value, Exception)
    assert type(info.value).__name__ == "PanicException"
    assert type(info.value).__bases__ == (BaseException,)
    assert info.value.args == ("from_bytes() must be called with a contiguous buffer",)
    # the interpreter stays usable
    assert Coin.from_bytes(bytes(coin)) == coin


def test_second_initialisation_fails():
    import importlib.util
    import sys

    spec = importlib.util.spec_from_file_location("zarnext", zarnext.__file__)
    saved = sys.modules.pop("zarnext")
    try:
        with pytest.raises(ImportError, match="only be initialized once"):
            importlib.util.module_from_spec(spec)
    finally:
        sys.modules["zarnext"] = saved
