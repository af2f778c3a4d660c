#!/usr/bin/env python3
"""Two and three jobs at once writing into one folder: nothing lost, crossed or doubled.

    bench/two-writers.py [-b BUILD] [-n EMAILS] [-r RUNS] [-s SEED] [-w WORK]

Every job has a folder of e-mails of its own, each with an attachment "report.pdf" of bytes of
its own (or, for the exports, one subject for all), and all jobs are started at the same moment
on one destination folder:
  save   saving the attachments without overwriting (DuplicateMode 0) and overwriting (1), with
         shortcuts in their place (AfterSaveMode 1) and with the attachments removed (2);
  export exporting the e-mails (.eml, mask [B]) with their log lines in one log folder;
  back   after a save with shortcuts, reimporting them, all jobs at once.
Then every attachment's bytes must be reachable from exactly one shortcut or e-mail (none lost),
no shortcut may point at another e-mail's file (none crossed), every exported e-mail must have
exactly one file and one log line that names it. The last line sums up the runs; the exit code
is 0 when all is well.
"""

import argparse
import email
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
SHA = lambda data: hashlib.sha256(data).hexdigest()


def hexid(text):
    return text.encode("utf-8").hex().upper()


def qef(sections):
    lines = []
    for name, keys in sections.items():
        lines.append(f"[{name}]")
        lines += [f"{k}={int(v) if isinstance(v, bool) else v}" for k, v in keys.items()]
    return ("\r\n".join(lines) + "\r\n").encode()


def source(folder):
    return {"Source": 1, "Entry": hexid(folder), "Store": hexid("Mailbox"), "FullName": f"Mailbox \\ {folder}",
            "InclSubFolders": False}


def link_target(data):
    """The local path a shell link points to (its LinkInfo's base path and suffix); None if none."""
    try:
        if len(data) < 0x4C or struct.unpack_from("<I", data, 0)[0] != 0x4C:
            return None
        flags, pos = struct.unpack_from("<I", data, 0x14)[0], 0x4C
        if flags & 1:
            pos += 2 + struct.unpack_from("<H", data, pos)[0]
        if not flags & 2:
            return None
        size, header, info_flags, _, base_off, _, suffix_off = struct.unpack_from("<7I", data, pos)
        info = data[pos:pos + size]
        text = lambda off: info[off:info.index(b"\0", off)].decode("cp1252", "replace") if off else ""
        wide = lambda off: info[off:].decode("utf-16-le", "replace").split("\0", 1)[0] if off else ""
        base, suffix = (text(base_off) if info_flags & 1 else ""), text(suffix_off)
        if header >= 0x24:
            ubase, usuffix = struct.unpack_from("<2I", info, 0x1C)
            base = wide(ubase) if ubase and info_flags & 1 else base
            suffix = wide(usuffix) if usuffix else suffix
        return base + suffix if base else None
    except (struct.error, ValueError, IndexError):
        return None


def mail(subject, sender, body, attachment=None):
    text = (f"From: {sender}\nTo: Me <me@example.org>\nSubject: {subject}\nDate: Mon, 04 Mar 2024 10:00:00 +0000\n"
            f"Message-ID: <{hashlib.md5((sender + body).encode()).hexdigest()}@bench>\nMIME-Version: 1.0\n")
    if attachment is None:
        return (text + f"Content-Type: text/plain\n\n{body}\n").encode()
    import base64
    b64 = base64.encodebytes(attachment).decode()
    return (text + "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\nContent-Type: text/plain\n\n"
            f"{body}\n--XX\nContent-Type: application/pdf\nContent-Disposition: attachment; filename=\"report.pdf\"\n"
            f"Content-Transfer-Encoding: base64\n\n{b64}--XX--\n").encode()


class Bench:
    def __init__(self, args, work):
        self.args, self.work, self.rng = args, work, random.Random(args.seed)
        self.qelbat = str(args.build / "bin" / "qelbat")

    def fresh(self, name):
        root = self.work / name
        shutil.rmtree(root, ignore_errors=True)
        (root / "tmp").mkdir(parents=True)
        env = dict(os.environ, TROVANTA_HOME=str(self.work / "home"), MAILDIR=str(root / "store"),
                   LC_ALL="C.UTF-8", TMPDIR=str(root / "tmp"))  # one user's processes share it
        return root, env

    def folder(self, root, name, mails):
        box = root / "store" / name
        for sub in ("cur", "new", "tmp"):
            (box / sub).mkdir(parents=True, exist_ok=True)
        for i, data in enumerate(mails):
            (box / "cur" / f"17000{i:05d}.M{i}P1.bench:2,S").write_bytes(data)

    def together(self, root, env, jobs):
        """Starts one qelbat per job at the same moment; the exit codes."""
        paths = []
        for j, sections in enumerate(jobs):
            paths.append(root / f"job{j}.qef")
            paths[-1].write_bytes(qef(sections))
        procs = [subprocess.Popen([self.qelbat, str(p), "/quiet"], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for p in paths]
        return [(p.wait(timeout=900), p.stderr.read()) for p in procs]

    def saving(self, jobs, duplicate, after, back=False):
        root, env = self.fresh("save")
        own = {}
        for j in range(jobs):
            mails = []
            for i in range(self.args.emails):
                data = f"%PDF-1.4 job {j} e-mail {i}\n".encode() + self.rng.randbytes(2000)
                own[f"R {j}-{i}"] = SHA(data)
                mails.append(mail(f"R {j}-{i}", f"Job {j} <job{j}@example.org>", f"e-mail {i}", data))
            self.folder(root, f"Job{j}", mails)
        part = {"Active": True, "DestPath": str(root / "out"), "Mask": "[FE]", "DuplicateMode": duplicate,
                "AfterSaveMode": after}
        codes = self.together(root, env, [{"Source": source(f"Job{j}"), "SaveAttachments": part} for j in range(jobs)])
        if back:
            codes += self.together(root, env, [{"Source": source(f"Job{j}"), "Reimport": {"Active": True}}
                                               for j in range(jobs)])
        files = {}
        for path in (root / "out").rglob("*") if (root / "out").exists() else []:
            if path.is_file():
                files.setdefault(SHA(path.read_bytes()), []).append(os.path.realpath(path))
        file_of = {p: h for h, ps in files.items() for p in ps}
        lost = doubled = crossed = 0
        pointed = {}
        for subject, links, kept in self.stored(root):
            mine = own[subject]
            for target in links:
                pointed.setdefault(target, []).append(subject)
                crossed += file_of.get(target) != mine
            # Removed attachments are reached through their files, the others through the e-mail.
            reached = kept.count(mine) + (len(files.get(mine, [])) if after == 2 and not back
                                          else sum(file_of.get(t) == mine for t in links))
            lost += reached == 0
            doubled += reached > 1
        crossed += sum(len(s) - 1 for s in pointed.values())
        failed = sum(code != 0 for code, _ in codes)
        return {"e-mails": len(own), "attachments lost": lost, "attachments doubled": doubled,
                "shortcuts crossed": crossed, "jobs failed": failed}

    def stored(self, root):
        """(subject, shortcut targets, digests of attachments kept) of every stored e-mail."""
        for box in (root / "store").iterdir():
            for path in (p for sub in ("cur", "new") for p in (box / sub).iterdir()):
                msg = email.message_from_bytes(path.read_bytes())
                links, kept = [], []
                for part in msg.walk():
                    if part.is_multipart() or not part.get_filename():
                        continue
                    data = part.get_payload(decode=True) or b""
                    target = link_target(data)
                    (links.append(os.path.realpath(target)) if target else kept.append(SHA(data)))
                yield msg["Subject"], links, kept

    def exporting(self, jobs):
        root, env = self.fresh("export")
        ids = set()
        for j in range(jobs):
            mails = [mail("Monthly report", f"Job {j} <job{j}@example.org>", f"job {j} e-mail {i}")
                     for i in range(self.args.emails)]
            ids |= {re.search(rb"Message-ID: <([^>]+)>", m).group(1).decode() for m in mails}
            self.folder(root, f"Job{j}", mails)
        part = {"Active": True, "SaveFormat": 3, "DestPath": str(root / "out"), "Mask": "[B]", "DuplicateMode": 0,
                "Log": True, "LogPath": str(root / "logs")}
        codes = self.together(root, env, [{"Source": source(f"Job{j}"), "ExportEmails": part} for j in range(jobs)])
        exported = {}
        for path in (root / "out").iterdir() if (root / "out").exists() else []:
            found = re.search(rb"^Message-ID:\s*<([^>]+)>", path.read_bytes(), re.M)
            exported.setdefault(found.group(1).decode() if found else "", []).append(str(path))
        lines = {}
        log = root / "logs" / "Eml.log"
        for line in (log.read_bytes().decode("utf-8", "replace").split("\r\n")[1:] if log.exists() else []):
            cols = [c[1:-1].replace('""', '"') for c in line.split("\t")]
            if len(cols) >= 11:
                lines.setdefault(cols[8].strip("<>"), []).append(cols[10])
        missing = sum(1 for m in ids if m not in lines or len(exported.get(m, [])) != 1)
        doubled = sum(max(0, len(lines.get(m, [])) - 1) for m in ids)
        wrong = sum(1 for m in ids for f in lines.get(m, []) if f not in exported.get(m, []))
        return {"e-mails": len(ids), "log lines missing": missing, "log lines doubled": doubled,
                "log lines naming another file": wrong, "jobs failed": sum(code != 0 for code, _ in codes)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-b", "--build", type=Path, default=HERE.parent / "build")
    parser.add_argument("-n", "--emails", type=int, default=300, help="e-mails per job")
    parser.add_argument("-r", "--runs", type=int, default=3)
    parser.add_argument("-s", "--seed", type=int, default=1)
    parser.add_argument("-w", "--work")
    args = parser.parse_args()
    args.build = args.build.resolve()
    work = Path(args.work or tempfile.mkdtemp(prefix="two-writers-")).resolve()
    (work / "home").mkdir(parents=True, exist_ok=True)
    env = dict(os.environ, TROVANTA_HOME=str(work / "home"))
    for lib in ("libtrovanta_outlook.so", "libtrovanta_qelutils.so"):
        subprocess.run([str(args.build / "bin" / "regsvr"), str(args.build / "lib" / lib)], env=env, check=True,
                       capture_output=True)
    bench, totals, runs = Bench(args, work), {}, 0
    try:
        for _ in range(args.runs):
            for jobs in (2, 3):
                tries = [(f"save, duplicate {d}, after-save {a}", lambda d=d, a=a: bench.saving(jobs, d, a))
                         for d in (0, 1) for a in (1, 2)]
                tries += [("export with logs", lambda: bench.exporting(jobs)),
                          ("save with shortcuts, then reimport", lambda: bench.saving(jobs, 0, 1, back=True))]
                for name, run in tries:
                    figures = run()
                    runs += 1
                    faults = {k: v for k, v in figures.items() if k != "e-mails" and v}
                    if faults:
                        print(f"{jobs} jobs, {name}: {figures}")
                    for key, value in figures.items():
                        totals[key] = totals.get(key, 0) + value
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{runs} runs of 2 and 3 jobs at once: " + ", ".join(f"{k} {v}" for k, v in totals.items()))
    return 0 if not any(v for k, v in totals.items() if k != "e-mails") else 1


if __name__ == "__main__":
    sys.exit(main())
