"""LazyNode: views of machine nodes that share their run's arena and stay on their thread."""

import gc
import sys
import threading

import pytest

import _binding_check as bc

LIST_1_2 = bytes([0xFF, 0x01, 0xFF, 0x02, 0x80])  # (1 2)
LazyNode = bc.lazy_node_type()


def run_in_thread(f):
    out = {}

    def body():
        try:
            out["value"] = f()
        except BaseException as e:  # the panic exception is not an Exception
            out["error"] = e

    t = threading.Thread(target=body)
    t.start()
    t.join()
    return out


def test_class_shape():
    assert LazyNode.__name__ == "LazyNode" and LazyNode.__module__ == "builtins" and LazyNode.__doc__ is None
    assert LazyNode.__flags__ & (1 << 10)  # subclassable
    assert LazyNode.__basicsize__ == 16 + 16 + 8  # header, arena handle and node, owner thread
    assert [n for n in vars(LazyNode) if not n.startswith("__")] == ["pair", "atom"]

    class V(LazyNode):
        pass

    for cls in (LazyNode, V):
        with pytest.raises(TypeError) as info:
            cls()
        assert str(info.value) == "No constructor defined"


def test_walk_a_list():
    root = bc.lazy_node(LIST_1_2)
    assert root.atom is None
    a, b = root.pair
    assert a.atom == b"\x01" and a.pair is None
    c, d = b.pair
    assert c.atom == b"\x02" and d.atom == b"" and d.pair is None
    assert root.pair[0] is not root.pair[0] and root.pair[0] != root.pair[0]  # identity equality


def test_children_keep_the_arena_alive():
    child = bc.lazy_node(LIST_1_2).pair[1].pair[0]
    gc.collect()
    assert child.atom == b"\x02"


def test_use_from_another_thread_panics():
    node = bc.lazy_node(LIST_1_2)
    for getter in ("atom", "pair"):
        out = run_in_thread(lambda: getattr(node, getter))
        err = out["error"]
        assert not isinstance(err, Exception) and type(err).__name__ == "PanicException"
        assert "zarn_protocol::lazy_node::LazyNode is unsendable, but sent to another thread!" in err.args[0]
    assert node.pair[0].atom == b"\x01"  # still usable on its own thread


def test_release_on_another_thread_is_reported(monkeypatch):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: seen.append((type(u.exc_value), str(u.exc_value))))
    holder = [bc.lazy_node(LIST_1_2)]
    run_in_thread(lambda: holder.pop() and None)  # the last reference dies on that thread
    assert seen == [(RuntimeError, "zarn_protocol::lazy_node::LazyNode is unsendbale, but is dropped on another thread!")]
    seen.clear()
    node = bc.lazy_node(LIST_1_2)
    first, rest = node.pair
    del node, first, rest  # released on their own thread: nothing reported
    assert seen == []


def test_release_on_another_thread_gives_back_its_count(monkeypatch):
    # A view freed on a foreign thread is still reported, but its arena count goes back, so the
    # arena is freed with the last view wherever that one dies.
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: seen.append(str(u.exc_value)))
    root = bc.lazy_node(LIST_1_2)
    holder = list(root.pair)
    assert bc.arena_count(root) == 3
    run_in_thread(holder.clear)
    assert bc.arena_count(root) == 1
    assert seen == ["zarn_protocol::lazy_node::LazyNode is unsendbale, but is dropped on another thread!"] * 2
    first, rest = root.pair  # the arena is intact for the views that remain
    assert first.atom == b"\x01" and rest.pair[0].atom == b"\x02"
    assert bc.arena_count(root) == 3

    # Views made on a foreign thread and freed back here, down to the last one.
    made = run_in_thread(lambda: bc.lazy_node(LIST_1_2).pair)["value"]
    assert bc.arena_count(made[0]) == 2
    keep = made[1]
    del made
    assert bc.arena_count(keep) == 1
    del keep
    assert len(seen) == 4


def test_thread_identities_are_not_reused():
    # Nodes made on one short-lived thread are foreign to every later thread, even when the system
    # reuses the first thread's id.
    made = run_in_thread(lambda: bc.lazy_node(LIST_1_2))["value"]
    for _ in range(3):
        assert "error" in run_in_thread(lambda: made.atom)
    sys.unraisablehook, saved = (lambda u: None), sys.unraisablehook
    try:
        del made
    finally:
        sys.unraisablehook = saved
