# shellcheck shell=bash
# Two machines that keep one data folder in step through Syncthing, for the desktop tests. Source it after
# lib.sh. Each machine M (A or B) has its own /etc/machine-id (a mount namespace of its own per process),
# X server, home and XDG folders under $WORK/M; its data folder is $WORK/M/data/orvanta, shared with the
# other machine's through a Syncthing instance of its own on loopback. Needs root, syncthing and python3.
# The state the Python helper keeps between calls lies in $WORK/sync (sides, base table, sessions run).

SYNC="$WORK/sync"
declare -A ST_ID
mkdir -p "$SYNC"

# sync_tool COMMAND ARGS...: the Python helper below (Syncthing's REST interface, config.xml, the data
# files and the truth the checks compare with).
PY=/usr/bin/python3 # Debian's, as packages.txt brings it
sync_tool() { "$PY" "$SYNC/tool.py" "$SYNC" "$@"; }

cat >"$SYNC/tool.py" <<'PYTHON'
import copy, glob, hashlib, json, os, re, socket, sys, time, urllib.parse, urllib.request
import xml.etree.ElementTree as ET

STATE = sys.argv[1]
FOLDER = "orvanta"


def load(name, default=None):
    try:
        with open(os.path.join(STATE, name)) as f:
            return json.load(f)
    except FileNotFoundError:
        return default


def save(name, value):
    with open(os.path.join(STATE, name), "w") as f:
        json.dump(value, f, indent=1)


# --- Syncthing ---

def free_ports(n):
    socks = [socket.socket() for _ in range(n)]
    for s in socks:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in socks]
    for s in socks:
        s.close()
    print(" ".join(map(str, ports)))


def device_id(home):
    print(ET.parse(os.path.join(home, "config.xml")).getroot().find("device").get("id"))


def set_option(options, name, value):
    el = options.find(name)
    if el is None:
        el = ET.SubElement(options, name)
    el.text = value


def configure(home, listen, gui, key, peer, peer_port, path):
    """Loopback only, nothing announced or reported, the peer at a fixed address, one shared folder made
    from the config's own defaults (a folder element built from nothing would have maxConflicts 0:
    conflicts kept nowhere)."""
    file = os.path.join(home, "config.xml")
    tree = ET.parse(file)
    root = tree.getroot()
    own = root.find("device")
    gui_el = root.find("gui")
    gui_el.set("tls", "false")
    gui_el.find("address").text = f"127.0.0.1:{gui}"
    gui_el.find("apikey").text = key
    options = root.find("options")
    for name, value in {
        "listenAddress": f"tcp://127.0.0.1:{listen}",
        "globalAnnounceEnabled": "false",
        "localAnnounceEnabled": "false",
        "relaysEnabled": "false",
        "natEnabled": "false",
        "urAccepted": "-1",
        "autoUpgradeIntervalH": "0",
        "startBrowser": "false",
        "crashReportingEnabled": "false",
        "announceLANAddresses": "false",
        "stunKeepaliveStartS": "0",
        "reconnectionIntervalS": "1",
        "setLowPriority": "false",
    }.items():
        set_option(options, name, value)
    defaults = root.find("defaults")
    device = copy.deepcopy(defaults.find("device"))
    device.set("id", peer)
    device.set("name", "peer")
    device.find("address").text = f"tcp://127.0.0.1:{peer_port}"
    root.insert(list(root).index(own) + 1, device)
    folder = copy.deepcopy(defaults.find("folder"))
    folder.set("id", FOLDER)
    folder.set("label", FOLDER)
    folder.set("path", path)
    folder.set("fsWatcherEnabled", "true")
    folder.set("fsWatcherDelayS", "1")
    folder.set("rescanIntervalS", "30")
    members = folder.findall("device")
    if [m.get("id") for m in members] != [own.get("id")]:
        sys.exit(f"the default folder of {file} does not name this device alone")
    member = copy.deepcopy(members[0])
    member.set("id", peer)
    folder.insert(list(folder).index(members[0]) + 1, member)
    if folder.findtext("maxConflicts") in (None, "0"):
        sys.exit(f"the default folder of {file} keeps no conflicts")
    root.insert(0, folder)
    tree.write(file)


def request(side, path, method="GET"):
    s = load("sides.json")[side]
    req = urllib.request.Request(f"http://127.0.0.1:{s['gui']}{path}", method=method,
                                 headers={"X-API-Key": s["key"]})
    with urllib.request.urlopen(req, timeout=5) as r:
        body = r.read()
    return json.loads(body) if body.strip() else None


def peer_of(side):
    return "B" if side == "A" else "A"


def api_ready(side):
    try:
        return request(side, "/rest/system/ping") == {"ping": "pong"}
    except OSError:
        return False


def connected(side):
    peer = load("sides.json")[peer_of(side)]["id"]
    try:
        c = request(side, "/rest/system/connections")["connections"].get(peer, {})
    except OSError:
        return False
    return bool(c.get("connected")) and not c.get("paused")


def pause(side, how):
    """pause or resume the connection to the peer."""
    peer = load("sides.json")[peer_of(side)]["id"]
    request(side, f"/rest/system/{how}?device={peer}", "POST")


def listing(path):
    """The folder's files, but Syncthing's own and the hidden ones, each with a digest of its content."""
    out = {}
    for name in sorted(os.listdir(path)):
        if name.startswith("."):
            continue
        p = os.path.join(path, name)
        if os.path.isfile(p) and not os.path.islink(p):
            try:
                with open(p, "rb") as f:
                    out[name] = hashlib.md5(f.read()).hexdigest()
            except OSError:
                out[name] = "unreadable"
        else:
            out[name] = "not a file"
    return out


def out_of_step():
    """Why the two sides are not in step yet, as Syncthing sees it and as the files are; each empty when
    they are."""
    sides = load("sides.json")
    why = []
    for side in "AB":
        peer = sides[peer_of(side)]["id"]
        try:
            st = request(side, f"/rest/db/status?folder={FOLDER}")
            done = request(side, f"/rest/db/completion?folder={FOLDER}&device={peer}")
        except OSError as e:
            why.append(f"{side}: no answer ({e})")
            continue
        if st.get("state") != "idle" or st.get("needTotalItems", 0) != 0:
            why.append(f"{side}: {st.get('state')}, needs {st.get('needTotalItems')} item(s)")
        if done.get("completion") != 100:
            why.append(f"{side}: the peer is {done.get('completion')}% complete")
        if not connected(side):
            why.append(f"{side}: not connected to the peer")
    a, b = listing(sides["A"]["path"]), listing(sides["B"]["path"])
    files = []
    if a != b:
        differ = sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n))
        files.append("the folders differ in " + ", ".join(differ))
    return why, files


def settle(timeout, stable):
    """Waits until both sides are in step and nothing has changed for `stable` seconds. Gives up early
    when Syncthing has had nothing to do for 10 s while the files still differ: it has lost track of a
    change, and no scan will find it again."""
    begun = time.time()
    since, seen, why, idle = None, None, ["never asked"], None
    while time.time() - begun < float(timeout):
        syncthing, files = out_of_step()
        why = syncthing + files
        idle = None if syncthing else idle or time.time()
        if idle and files and time.time() - idle >= 10:
            print("Syncthing has had nothing to do for 10 s, yet " + "; ".join(files))
            explain()
            return 1
        if why:
            since = None
        else:
            now = listing(load("sides.json")["A"]["path"])
            if since is None or now != seen:
                since, seen = time.time(), now
            elif time.time() - since >= float(stable):
                print(f"{time.time() - begun:.1f}")
                return 0
        time.sleep(0.25)
    print("; ".join(why))
    explain()
    return 1


def explain():
    """What each side's Syncthing says of the folder and of each file that differs, on standard error."""
    sides = load("sides.json")
    a, b = listing(sides["A"]["path"]), listing(sides["B"]["path"])
    for side in "AB":
        try:
            st = request(side, f"/rest/db/status?folder={FOLDER}")
            print(f"{side}: " + json.dumps({k: st.get(k) for k in ("state", "needTotalItems", "pullErrors",
                                                                   "errors", "localFiles", "globalFiles",
                                                                   "sequence", "version")}), file=sys.stderr)
            for e in request(side, f"/rest/folder/errors?folder={FOLDER}").get("errors") or []:
                print(f"{side}: cannot pull {e.get('path')}: {e.get('error')}", file=sys.stderr)
            for name in sorted(n for n in set(a) | set(b) if a.get(n) != b.get(n)):
                f = request(side, f"/rest/db/file?folder={FOLDER}&file={urllib.parse.quote(name)}")
                def brief(r):
                    return r and {k: r.get(k) for k in ("modified", "size", "version", "sequence", "modifiedBy")}
                print(f"{side}: {name}: local {brief(f.get('local'))}, global {brief(f.get('global'))}",
                      file=sys.stderr)
                path = os.path.join(sides[side]["path"], name)
                st = os.stat(path)
                with open(path, "rb") as g:
                    print(f"{side}: {name} on disk: modified {st.st_mtime_ns} ns, {st.st_size} bytes, inode "
                          f"{st.st_ino}: {g.read()[:300]!r}", file=sys.stderr)
        except (OSError, ValueError) as e:
            print(f"{side}: {e}", file=sys.stderr)


def carried():
    """What each Syncthing wrote into its folder, from its audit log: the names and how often."""
    for side in "AB":
        counts, errors = {}, {}
        for path in glob.glob(os.path.join(STATE, f"audit-{side}*")):
            with open(path) as f:
                for line in f:
                    try:
                        event = json.loads(line)
                    except ValueError:
                        continue
                    data = event.get("data") or {}
                    if event.get("type") == "ItemFinished" and data.get("folder") == FOLDER:
                        name = data.get("item", "")
                        key = f"{name} ({data.get('action')})"
                        counts[key] = counts.get(key, 0) + 1
                        if data.get("error"):
                            errors[data["error"]] = errors.get(data["error"], 0) + 1
        print(f"{side} received: " + (", ".join(f"{k} x{v}" for k, v in sorted(counts.items())) or "nothing"))
        for error, n in sorted(errors.items()):
            print(f"{side} failed {n} time(s): {error}")


# --- The data files ---

def read_table(path):
    """The data file's projects in order: [title, allocated, used, sessions]."""
    with open(path, "rb") as f:
        data = f.read()
    data = data.split(b"\x1a", 1)[0]
    lines = re.split(b"\r\n|\n", data)
    out = []
    for i in range(0, len(lines) - 1, 2):
        nums = lines[i + 1].split()
        if len(nums) != 3:
            break
        out.append([lines[i].decode("utf-8", "surrogateescape")] + [int(n) for n in nums])
    return out


def unescape(b):
    return re.sub(rb"\\(.)", lambda m: {b"t": b"\t", b"r": b"\r", b"n": b"\n"}.get(m.group(1), m.group(1)), b)


def sessions(folder):
    """Every session the journals of `folder` leave (a sync tool's conflict copies left out): its last
    record's kind, seconds and title, and the file it lies in."""
    last = {}
    for path in sorted(glob.glob(os.path.join(folder, "journal-*.tsv"))):
        name = os.path.basename(path)
        if ".sync-conflict-" in name:
            continue
        with open(path, "rb") as f:
            for line in f.read().split(b"\n"):
                fields = line.split(b"\t")
                if len(fields) < 8 or fields[0] == b"written":
                    continue
                last[fields[2]] = (name, fields)
    out = []
    for session, (name, f) in last.items():
        kind = f[1].decode()
        if kind in ("delete", "drop"):
            continue
        out.append({"name": session.decode(), "file": name, "kind": kind, "ended": bool(f[4]),
                    "seconds": int(f[5]), "title": unescape(f[7]).decode("utf-8", "surrogateescape")})
    return out


def folder_of(side):
    return load("sides.json")[side]["path"]


def base_init():
    save("base.json", {t: {"used": used, "sessions": n, "excluded": []}
                       for t, _, used, n in read_table(os.path.join(folder_of("A"), "ov.data"))})


def base_add(title):
    base = load("base.json")
    base.setdefault(title, {"used": 0, "sessions": 0, "excluded": []})
    save("base.json", base)


def base_edit(title, used):
    """The hand edit: the project's time used is `used`, its sessions so far included in it."""
    base = load("base.json")
    base[title]["used"] = int(used)
    base[title]["excluded"] = [s["name"] for s in sessions(folder_of("A")) if s["title"] == title]
    save("base.json", base)


def edit_used(path, title, used):
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    for i in range(0, len(lines) - 1, 2):
        if lines[i].decode("utf-8", "surrogateescape") == title:
            nums = lines[i + 1].split()
            nums[1] = str(used).encode()
            lines[i + 1] = b" ".join(nums)
            break
    else:
        sys.exit(f"no project {title} in {path}")
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))


def journals_of(title):
    """The journal files that hold a session of `title`."""
    print(" ".join(sorted({s["file"] for s in sessions(folder_of("A")) if s["title"] == title})))


def verify(label):
    """Prints "ok ..." / "FAIL ..." / "note ..." lines: both sides against each other and the truth."""
    sides = load("sides.json")
    base = load("base.json")
    journals = load("journals.json", {})
    def verdict(good, what, detail=""):
        print(("ok   " if good else "FAIL ") + f"{label}: {what}" + ("" if good or not detail else f" ({detail})"))
    data = {}
    for side in "AB":
        with open(os.path.join(sides[side]["path"], "ov.data"), "rb") as f:
            data[side] = f.read()
    verdict(data["A"] == data["B"], "ov.data holds the same bytes on both machines")
    all_sessions = sessions(sides["A"]["path"])
    running = [s for s in all_sessions if not s["ended"]]
    verdict(not running, "no session is left open in the journals",
            ", ".join(f"{s['title']} in {s['file']}" for s in running))
    truth = {t: [b["used"], b["sessions"]] for t, b in base.items()}
    logged = {}
    for s in all_sessions:
        truth.setdefault(s["title"], [0, 0])
        truth[s["title"]][1] += 1
        if s["name"] not in base.get(s["title"], {}).get("excluded", []):
            truth[s["title"]][0] += s["seconds"]
        logged[s["title"]] = logged.get(s["title"], 0) + s["seconds"]
    want = ", ".join(f"{t} {u}/{n}" for t, (u, n) in sorted(truth.items()))
    for side in "AB":
        table = read_table(os.path.join(sides[side]["path"], "ov.data"))
        got = {t: [u, n] for t, _, u, n in table}
        have = ", ".join(f"{t} {u}/{n}" for t, (u, n) in sorted(got.items()))
        verdict(len(got) == len(table), f"{side}: every title is in ov.data once", have)
        verdict(got == truth, f"{side}: ov.data holds the truth: used/sessions {want}", f"it holds {have}")
        try:
            with open(os.path.join(STATE, f"{side}.projects.json")) as f:
                listed = [[p["title"], p["estimate"], p["used"], p["sessions"]] for p in json.load(f)]
        except (OSError, ValueError, KeyError, TypeError) as e:
            listed = f"unreadable: {e}"
        verdict(listed == table, f"{side}: `projects` lists what ov.data holds", f"it lists {listed}")
        try:
            with open(os.path.join(STATE, f"{side}.report.json")) as f:
                rows = json.load(f)["rows"]
            reported = {}
            for r in rows:
                reported[r["project"]] = reported.get(r["project"], 0) + r["seconds"]
        except (OSError, ValueError, KeyError, TypeError) as e:
            reported = f"unreadable: {e}"
        journal = {t: s for t, s in logged.items() if s}
        verdict(reported == journal, f"{side}: `report` gives each project the journals' seconds {journal}",
                f"it gives {reported}")
    # The journals against the clock: each machine's sessions of each project, as many as were run, each
    # within what the wall clock allows.
    run = {}
    try:
        with open(os.path.join(STATE, "sessions.tsv")) as f:
            for line in f:
                side, title, lo, hi = line.rstrip("\n").split("\t")
                r = run.setdefault((side, title), [0, 0, 0])
                r[0] += 1
                r[1] += int(lo)
                r[2] += int(hi)
    except FileNotFoundError:
        pass
    for (side, title), (n, lo, hi) in sorted(run.items()):
        mine = [s for s in all_sessions if s["file"] == journals.get(side) and s["title"] == title]
        total = sum(s["seconds"] for s in mine)
        verdict(len(mine) == n and lo <= total <= hi,
                f"{side}: its journal keeps its {n} session(s) of {title}, {lo} to {hi} s in all",
                f"{len(mine)} session(s), {total} s")
    # What lies beside the files.
    for side in "AB":
        names = sorted(os.listdir(sides[side]["path"]))
        conflicts = [n for n in names if ".sync-conflict-" in n]
        ours = [n for n in conflicts if n.startswith(("ov.", "ovconf.", "journal-", "ledger-"))]
        verdict(not ours, f"{side}: no sync-conflict copy of ov.data, ovconf, a journal or a ledger is left",
                "the folder holds: " + " ".join(names))
        others = [n for n in conflicts if n not in ours]
        kept = [n for n in names if n.startswith("ov.data.conflict-")]
        try:
            errors = request(side, f"/rest/folder/errors?folder={FOLDER}").get("errors") or []
        except OSError as e:
            errors = [{"path": "", "error": f"no answer: {e}"}]
        for e in errors:
            print(f"note {label}: {side}: Syncthing cannot pull {e.get('path')}: {e.get('error')}")
        print(f"note {label}: {side}: {len(kept)} ov.data.conflict-* file(s)"
              + (f"; other sync-conflict copies: {' '.join(others)}" if others else "")
              + (f"; hidden files: {' '.join(n for n in names if n.startswith('.') and n != '.stfolder')}"
                 if any(n.startswith(".") and n != ".stfolder" for n in names) else ""))


def main():
    command, args = sys.argv[2], sys.argv[3:]
    if command == "settle":
        sys.exit(settle(*args))
    if command in ("api-ready", "connected"):
        sys.exit(0 if {"api-ready": api_ready, "connected": connected}[command](*args) else 1)
    if command in ("pause", "resume"):
        pause(args[0], command)
        return
    {"free-ports": lambda n: free_ports(int(n)), "device-id": device_id, "configure": configure,
     "carried": carried, "base-init": base_init, "base-add": base_add, "base-edit": base_edit,
     "edit-used": edit_used, "journals-of": journals_of, "verify": verify}[command](*args)


main()
PYTHON

# machine_id: 32 hexadecimal digits, new.
machine_id() { tr -d '-' </proc/sys/kernel/random/uuid; }

# setup_machines: for A and B, the folders, an X server and a machine id; sets DISPLAY_M and ON_M, the
# command prefix that runs a program on machine M (its own /etc/machine-id, display, home and XDG folders).
setup_machines() {
    local m base
    for m in A B; do
        base="$WORK/$m"
        mkdir -p "$base/home" "$base/config" "$base/data/orvanta" "$base/runtime"
        chmod 700 "$base/data/orvanta" "$base/runtime"
        machine_id >"$base/machine-id"
        start_xvfb
        eval "DISPLAY_$m=\$DISPLAY"
        local prefix=(env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u SESSION_MANAGER
            "DISPLAY=$DISPLAY" "HOME=$base/home" "XDG_DATA_HOME=$base/data" "XDG_CONFIG_HOME=$base/config"
            "XDG_RUNTIME_DIR=$base/runtime"
            unshare -m sh -c 'mount --bind "$0" /etc/machine-id && exec "$@"' "$base/machine-id")
        eval "ON_$m=(\"\${prefix[@]}\")"
    done
}
data_of() { echo "$WORK/$1/data/orvanta"; }

# start_syncthing: a Syncthing instance for each machine on loopback, the two sharing the data folders;
# returns once both answer and are connected to each other.
start_syncthing() {
    local m ports key home
    read -r -a ports <<<"$(sync_tool free-ports 4)"
    for m in A B; do
        home="$SYNC/home-$m"
        syncthing generate --home="$home" --no-default-folder --skip-port-probing >"$SYNC/generate-$m.log" 2>&1 ||
            { cat "$SYNC/generate-$m.log"; die "syncthing generate failed"; }
        ST_ID[$m]=$(sync_tool device-id "$home")
    done
    "$PY" - "$SYNC/sides.json" "${ST_ID[A]}" "${ST_ID[B]}" "$(data_of A)" "$(data_of B)" "${ports[@]}" <<'EOF'
import json, secrets, sys
out, ida, idb, pa, pb, la, lb, ga, gb = sys.argv[1:]
json.dump({"A": {"id": ida, "path": pa, "listen": la, "gui": ga, "key": secrets.token_hex(16)},
           "B": {"id": idb, "path": pb, "listen": lb, "gui": gb, "key": secrets.token_hex(16)}}, open(out, "w"))
EOF
    local side=(A B) peer
    for m in 0 1; do
        peer=${side[1 - m]}
        key=$("$PY" -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]]["key"])' \
            "$SYNC/sides.json" "${side[m]}")
        sync_tool configure "$SYNC/home-${side[m]}" "${ports[m]}" "${ports[m + 2]}" "$key" \
            "${ST_ID[$peer]}" "${ports[1 - m]}" "$(data_of "${side[m]}")" ||
            die "config.xml of ${side[m]} could not be made"
        mkdir -p "$(data_of "${side[m]}")/.stfolder"
    done
    # STMONITORED: no monitor process that restarts Syncthing, so that the PID kept is Syncthing's own.
    for m in A B; do
        HOME="$SYNC/home-$m" STNODEFAULTFOLDER=1 STNOUPGRADE=1 STMONITORED=1 \
            syncthing serve --home="$SYNC/home-$m" --no-browser --no-restart --no-upgrade \
            --audit --auditfile="$SYNC/audit-$m.log" >"$SYNC/syncthing-$m.log" 2>&1 &
        remember $!
    done
    for m in A B; do
        wait_until 30 sync_tool api-ready "$m" ||
            { tail -n 20 "$SYNC/syncthing-$m.log"; die "Syncthing $m never answered"; }
    done
    for m in A B; do
        wait_until 30 sync_tool connected "$m" ||
            { tail -n 20 "$SYNC/syncthing-$m.log"; die "Syncthing $m never met its peer"; }
    done
}

# settle [SECONDS]: true once both folders are in step (each side idle and needing nothing, each peer
# complete, the same files with the same contents) and stay so for 3 s; SETTLED holds how long it took, or
# why not.
settle() {
    SETTLED=$(sync_tool settle "${1:-60}" 3)
}
# offline / online: both sides pause / resume their connection to the other.
offline() {
    sync_tool pause A && sync_tool pause B
    not_connected() { ! sync_tool connected A && ! sync_tool connected B; }
    wait_until 10 not_connected
}
online() {
    sync_tool resume A && sync_tool resume B
    both_connected() { sync_tool connected A && sync_tool connected B; }
    wait_until 30 both_connected
}
