#!/usr/bin/python3
"""Reads ZarvoGUI's running window over AT-SPI, the way a screen reader does, and checks
that its controls, captions, labels and states are there. Started by a11y_check.sh, which
provides the display, the session and accessibility buses and the program."""
import argparse
import signal
import sys
import time

import pyatspi

FRAME_NAME = "ZarvoGUI 1.4"
BUTTONS = ["&Добавить", "&Удалить", "&Очистить", "&Кодировать"]
TABS = ["Основные", "Уровни", "Фильтры и перекрытия", "Дополнительно"]
OUTPUT_GROUP = "Каталог вывода"

# Each page's labels, with the role of the control the label names (None: a plain caption).
PAGE_LABELS = [
    [("kbps", "combo box"), ("Профиль DRC :", "combo box"), ("Нормализация диалога :", "combo box"),
     ("dB", None), ("Режим стерео :", "combo box"), ("Режим Dolby Surround :", "combo box")],
    [("Центральный канал :", "combo box"), ("Общий левый / Общий правый :", "combo box"),
     ("Только левый / Только правый :", "combo box"), ("Surround канал :", "combo box"),
     ("Общий левый / Общий правый Surround :", "combo box"),
     ("Только левый / Только правый Surround :", "combo box")],
    [("Потоки # :", "text"), ("Размещение битов :", "combo box"), ("Режим кодирования звука :", "combo box")],
    [("Режим Dolby Surround EX :", "combo box"), ("Пропуск. способн :", "spin button"),
     ("Режим Dolby Headphone :", "combo box"), ("Блок коммутации :", "combo box"),
     ("Стерео ReMatrixing :", "combo box"), ("Тип преобразования A/D :", "combo box")],
]
# Check boxes and radio buttons: page, role, caption, checked at start.
TOGGLES = [
    (0, "radio button", "Режим CBR :", True),
    (0, "radio button", "Режим VBR :", False),
    (2, "check box", "Пропускная способность фильтра низких частот.", False),
    (2, "check box", "Фильтр низких частот LFE.", False),
    (2, "check box", "Фильтр высоких частот.", False),
    (2, "check box", "Читать до конца файла.", True),
    (2, "check box", "Использовать канал LFE.", False),
    (3, "check box", "Расширен. информ. потока 1", False),
    (3, "check box", "Расширен. информ. потока 2", False),
]
# Controls a screen reader can only name from a label: 18 pick lists, 2 spin fields, 2 edits.
NAMED_CONTROLS = {"combo box": 18, "spin button": 2, "text": 2}

results = []


def check(ok, what, detail=""):
    results.append(ok)
    print("%s  %s%s" % ("PASS" if ok else "FAIL", what, (": " + detail) if detail else ""))
    return ok


def info(text):
    print("      " + text)


# ---- Reading the tree

def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def relation_targets(obj, kind):
    targets = []
    for rel in obj.getRelationSet():
        if rel.getRelationType() == kind:
            targets += [rel.getTarget(i) for i in range(rel.getNTargets())]
    return targets


def text_of(obj):
    try:
        t = obj.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def actions_of(obj):
    try:
        a = obj.queryAction()
        return [(a.getName(i), a.getKeyBinding(i)) for i in range(a.nActions)]
    except NotImplementedError:
        return []


def walk(obj, depth=0, out=None):
    out = [] if out is None else out
    out.append((obj, depth))
    for child in obj:
        if child is not None:
            walk(child, depth + 1, out)
    return out


def describe(obj):
    parts = ["%s %r" % (obj.getRoleName(), obj.name)]
    parts.append("[%s]" % " ".join(sorted(states(obj))))
    text = text_of(obj)
    if text is not None and text != obj.name:
        parts.append("text=%r" % text)
    try:
        v = obj.queryValue()
        parts.append("value=%g (%g..%g)" % (v.currentValue, v.minimumValue, v.maximumValue))
    except NotImplementedError:
        pass
    for kind, word in ((pyatspi.RELATION_LABELLED_BY, "labelled-by"), (pyatspi.RELATION_LABEL_FOR, "label-for")):
        targets = relation_targets(obj, kind)
        if targets:
            parts.append("%s=%s" % (word, [t.name for t in targets]))
    acts = actions_of(obj)
    if acts:
        parts.append("actions=%s" % ", ".join(n + ("(" + k + ")" if k else "") for n, k in acts))
    return " ".join(parts)


def write_tree(nodes, path):
    with open(path, "w", encoding="utf-8") as f:
        for obj, depth in nodes:
            # A pick list's items repeat its texts; the first three are enough to read.
            parent = obj.parent
            if obj.getRoleName() == "list item" and parent is not None and parent.parent is not None \
                    and parent.parent.getRoleName() == "combo box":
                index = obj.getIndexInParent()
                if index == 3:
                    f.write("  " * depth + "... %d items in all\n" % parent.childCount)
                if index >= 3:
                    continue
            f.write("  " * depth + describe(obj) + "\n")


def running(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def find_frame(pid, timeout):
    desktop = pyatspi.Registry.getDesktop(0)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and running(pid):
        desktop.clear_cache()
        for app in desktop:
            if app is None or app.get_process_id() != pid:
                continue
            app.clear_cache()
            for top in app:
                if top is not None and top.name == FRAME_NAME and "showing" in states(top):
                    return app, top
        time.sleep(0.2)
    return None, None


def by(nodes, role, name=None):
    return [o for o, _ in nodes if o.getRoleName() == role and (name is None or o.name == name)]


def one(nodes, role, name):
    found = by(nodes, role, name)
    return found[0] if len(found) == 1 else None


# ---- The checks

def check_frame(app, frame):
    role = frame.getRoleName()
    check(role in ("frame", "window"), "the window is a frame named %r" % FRAME_NAME,
          "role %r, name %r" % (role, frame.name))


def check_buttons(nodes):
    for caption in BUTTONS:
        plain = caption.replace("&", "")
        found = by(nodes, "push button", plain) or by(nodes, "push button", caption)
        if not check(len(found) == 1, "button %r" % plain, "" if len(found) == 1 else "%d found" % len(found)):
            continue
        button = found[0]
        keys = sorted({k for n, k in actions_of(button) if k})
        letter = caption[caption.index("&") + 1]
        enabled = "enabled" in states(button)
        note = "name %r, %s, key binding %s" % (button.name, "enabled" if enabled else "disabled",
                                              ", ".join(keys) or "none shown")
        if enabled:
            check(("Alt+" + letter).lower() in (k.lower() for k in keys), "  its accelerator Alt+%s" % letter, note)
        else:
            info("  " + note + " (a disabled button exposes no actions)")


def check_list_and_output(nodes):
    lists = [o for o in by(nodes, "list") if o.parent.getRoleName() != "combo box"]
    check(len(lists) == 1 and "showing" in states(lists[0]), "the input list",
          "%d found%s" % (len(lists), ", name %r" % lists[0].name if lists else ""))
    edits = [o for o in by(nodes, "text") if "editable" in states(o)
             and any(t.name == OUTPUT_GROUP for t in relation_targets(o, pyatspi.RELATION_LABELLED_BY))]
    check(len(edits) == 1, "the output folder edit is labelled %r" % OUTPUT_GROUP,
          "name %r, text %r" % (edits[0].name, text_of(edits[0])) if edits else "no edit labelled so")


def page_tabs(nodes):
    return by(nodes, "page tab")


def check_tabs(nodes):
    names = [t.name for t in page_tabs(nodes)]
    check(names == TABS, "the four page tabs", "%s" % names)


def check_labels(nodes):
    labels = by(nodes, "label")
    names = [o.name for o in labels]
    missing = [text for page in PAGE_LABELS for text, _ in page if text not in names]
    total = sum(len(page) for page in PAGE_LABELS)
    check(not missing, "every option label's text is a label", "%d of %d%s" % (
        total - len(missing), total, "; missing " + repr(missing) if missing else ""))
    for page in PAGE_LABELS:
        for text, role in page:
            if role is None or text in missing:
                continue
            label = one(nodes, "label", text)
            targets = relation_targets(label, pyatspi.RELATION_LABEL_FOR) if label else []
            ok = len(targets) == 1 and targets[0].getRoleName() == role and any(
                t.name == text for t in relation_targets(targets[0], pyatspi.RELATION_LABELLED_BY))
            check(ok, "  label %r names its %s" % (text, role),
                  "" if ok else "label-for %s" % [(t.getRoleName(), t.name) for t in targets])


def check_named_controls(nodes):
    for role, count in NAMED_CONTROLS.items():
        controls = by(nodes, role)
        unnamed = []
        for c in controls:
            labels = [t.name for t in relation_targets(c, pyatspi.RELATION_LABELLED_BY) if t.name]
            # A pick list's own name is its current item, which says nothing about what it sets.
            if not labels and (role == "combo box" or not c.name):
                unnamed.append(c)
        detail = "%d found, %d expected" % (len(controls), count)
        if unnamed:
            detail += "; no label or name: " + ", ".join(
                "%s with text %r on page %r" % (role, text_of(c) if text_of(c) is not None else c.name, page_of(c))
                for c in unnamed)
        check(len(controls) == count and not unnamed, "every %s has a label or name" % role, detail)
    # Not a failure: what a spin button's Value interface reports next to its text.
    for c in by(nodes, "spin button"):
        try:
            v = c.queryValue()
            info("spin button %r: text %r, value %g (%g..%g)"
                 % (c.name, text_of(c), v.currentValue, v.minimumValue, v.maximumValue))
        except NotImplementedError:
            info("spin button %r: text %r, no Value interface" % (c.name, text_of(c)))


def page_of(obj):
    """The caption of the option page an object lies on, if any."""
    chain = []
    while obj is not None and obj.getRoleName() != "layered pane":
        chain.append(obj)
        obj = obj.parent
    if obj is None or len(chain) < 1:
        return None
    index = chain[-1].getIndexInParent()
    return TABS[index] if 0 <= index < len(TABS) else None


def check_toggles(nodes):
    for page, role, caption, checked in TOGGLES:
        found = one(nodes, role, caption)
        if not check(found is not None, "%s %r" % (role, caption), "" if found is not None else "not found or not unique"):
            continue
        is_checked = "checked" in states(found)
        check(is_checked == checked and page_of(found) == TABS[page],
              "  %s, on page %r" % ("checked" if checked else "not checked", TABS[page]),
              "" if is_checked == checked else "checked is %s" % is_checked)


def check_status_bar(nodes):
    bars = [o for o, _ in nodes if o.getRoleName() != "combo box"
            and sum(1 for c in o if c is not None and c.getRoleName() == "label") == 3
            and all(c.name == "" for c in o if c is not None and c.getRoleName() == "label")]
    if not check(len(bars) == 1, "the status bar's three panels are labels, empty at start",
                 "%d candidate containers" % len(bars)):
        return
    panels = [c for c in bars[0] if c.getRoleName() == "label"]
    check(all("showing" in states(p) for p in panels), "  the three panels are showing")


def wait_showing(frame, objs, want, timeout=3.0):
    deadline = time.monotonic() + timeout
    while True:
        frame.clear_cache()
        seen = [("showing" in states(o)) for o in objs]
        if seen == want or time.monotonic() > deadline:
            return seen
        time.sleep(0.1)


def check_page_switch(frame, nodes):
    # One control that lies only on each page.
    markers = [one(nodes, "label", "Профиль DRC :"), one(nodes, "label", "Центральный канал :"),
               one(nodes, "check box", "Читать до конца файла."), one(nodes, "label", "Режим Dolby Headphone :")]
    tabs = page_tabs(nodes)
    if not check(None not in markers and len(tabs) == 4, "page markers and tabs found for switching"):
        return
    for index in (1, 2, 3, 0):
        actions = [n for n, _ in actions_of(tabs[index])]
        if not check("Press" in actions, "tab %r has a Press action" % TABS[index], "actions %s" % actions):
            continue
        tabs[index].queryAction().doAction(actions.index("Press"))
        want = [i == index for i in range(4)]
        seen = wait_showing(frame, markers, want)
        check(seen == want, "  pressing it shows that page's controls and hides the others",
              "showing per page %s" % seen)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--pid", type=int, required=True, help="the program's process id")
    parser.add_argument("--tree", default="/tmp/zarvogui-a11y-tree.txt", help="where to write the tree")
    parser.add_argument("--timeout", type=float, default=30, help="seconds to wait for the window")
    args = parser.parse_args()
    signal.signal(signal.SIGALRM, lambda *_: sys.exit("a11y: the check took too long"))
    signal.alarm(int(args.timeout) + 60)

    app, frame = find_frame(args.pid, args.timeout)
    if frame is None:
        print("FAIL  no window named %r of process %d appeared on the accessibility bus %s"
              % (FRAME_NAME, args.pid, "within %g s" % args.timeout if running(args.pid) else "(the program ended)"))
        return 1
    nodes = walk(app)
    write_tree(nodes, args.tree)
    print("tree of %d accessible objects written to %s" % (len(nodes), args.tree))

    check_frame(app, frame)
    check_buttons(nodes)
    check_list_and_output(nodes)
    check_tabs(nodes)
    check_labels(nodes)
    check_named_controls(nodes)
    check_toggles(nodes)
    check_status_bar(nodes)
    check_page_switch(frame, nodes)

    failed = results.count(False)
    print("%d checks, %d failed" % (len(results), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
