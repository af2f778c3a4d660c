#!/usr/bin/env python3
"""Runs jobs on e-mails while another mail program works on the same store.

    bench/concurrent-writer.py [-b BUILD] [-n EMAILS] [-r RUNS] [-s SEED] [-w WORK]
                               [-j JOB[,JOB...]] [--dovecot]

Each run makes a store of generated e-mails (bench/generate-store.py) and starts qelbat on one
job over the Inbox and its subfolders:

- move: mark every e-mail read and move it to "Archive";
- shortcuts: save the attachments and replace them by shortcut files;
- remove: save the attachments and remove them from the e-mails;
- prefix: export the e-mails (.eml) and prefix their subjects with "[done]".

Meanwhile a second process does what mail readers, servers and synchronisers do: it adds the
flag F to messages (renaming their files), moves messages from new/ to cur/, renames unique parts
as mbsync does (",U=<n>" added or changed), expunges a message now and then and delivers new
e-mails through tmp/ into the Inbox's new/. With --dovecot the store is served by a real Dovecot
(../shared/tools/dovecot-sandbox, Maildir++, the Inbox alone) and the second process is
`doveadm`, adding and removing the flag \\Flagged and expunging.

After each run the e-mails are counted by their Message-ID:
- stopped: qelbat ended otherwise than with exit code 0 or 3 (3: some e-mails failed, as an
  expunged one does);
- skipped: e-mails that were there at the start, never expunged, and not processed by the job;
- lost: e-mails that were there (at the start or delivered) and were never expunged, but are
  gone;
- doubled: e-mails held by more than one file;
- brought back: expunged e-mails that are in the store again.
The last line sums up the runs of each job; the exit code is 0 when every count is 0.
"""

import argparse
import email.header
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
SANDBOX = HERE.parent.parent / "shared" / "tools" / "dovecot-sandbox"
MESSAGE_ID = re.compile(rb"^Message-ID:\s*(<[^>\r\n]*>)", re.IGNORECASE | re.MULTILINE)
SUBJECT = re.compile(rb"^Subject:[ \t]*([^\r\n]*)", re.IGNORECASE | re.MULTILINE)
ATTACHED = re.compile(rb"^Content-Disposition:\s*attachment", re.IGNORECASE | re.MULTILINE)
JOBS = ("move", "shortcuts", "remove", "prefix")
PREFIX = "[done]"


def hexid(text):
    return text.encode("utf-8").hex().upper()


def job_text(job, work):
    text = (f"[Source]\nSource=1\nEntry={hexid('Inbox')}\nStore={hexid('Mailbox')}\nFullName=Mailbox \\ Inbox\n"
            "InclSubFolders=1\n")
    if job == "move":
        return text + (f"[ReadUnread]\nMode=1\n[MoveEmails]\nActive=1\nEntry={hexid('Archive')}\n"
                       f"Store={hexid('Mailbox')}\nFullName=Mailbox \\ Archive\nMask=\n")
    if job in ("shortcuts", "remove"):
        return text + (f"[SaveAttachments]\nActive=1\nDestPath={work / 'out' / 'att'}\nMask=[FE]\n"
                       f"DuplicateMode=0\nAfterSaveMode={1 if job == 'shortcuts' else 2}\nRecurseMSG=0\n")
    return text + (f"[ExportEmails]\nActive=1\nSaveFormat=3\nDestPath={work / 'out' / 'exp'}\nMask=[B]\n"
                   f"DuplicateMode=0\nPrefixSubject={PREFIX}\n")


def header_block(data):
    end = re.search(rb"\r?\n\r?\n", data)
    return data[:end.end()] if end else data


def maildirs(root):
    return [d for d in [root, *root.rglob("*")] if d.is_dir() and (d / "cur").is_dir()]


def messages(root, nested=True):
    """(Message-ID, bytes) of every message file under root (only root's own with nested off)."""
    out = []
    for d in (maildirs(root) if nested else [root]):
        for sub in ("cur", "new"):
            for path in (d / sub).iterdir():
                try:
                    data = path.read_bytes()
                except OSError:
                    continue
                found = MESSAGE_ID.search(header_block(data))
                out.append((found.group(1) if found else path.name.encode(), data))
    return out


def decoded(header):
    """A header's text with its encoded words decoded."""
    return str(email.header.make_header(email.header.decode_header(header.decode("latin-1"))))


def processed(job, original, data):
    """Whether the job did its work on a message (`original`: its bytes at the start)."""
    if job == "prefix":
        subject = SUBJECT.search(header_block(data))
        return bool(subject) and decoded(subject.group(1)).startswith(PREFIX)
    if not ATTACHED.search(original):
        return True
    if job == "shortcuts":
        return b".qel" in data
    return not ATTACHED.search(data)


def flagged(name):
    return name + "F" if name.endswith(":2,") or ":2," not in name else name.replace(":2,", ":2,F", 1)


def with_uid(name, uid):
    """The name with its unique part given (or changed to) the id ",U=<uid>", as mbsync does."""
    unique, sep, info = name.partition(":2,")
    return re.sub(r",U=\d+$", "", unique) + f",U={uid}" + sep + info


def note_expunged(path, log):
    try:
        data = path.read_bytes()
        os.unlink(path)
    except OSError:
        return
    found = MESSAGE_ID.search(header_block(data))
    if found:
        with open(log, "ab") as out:
            out.write(found.group(1) + b"\n")


def reader_round(rng, folder, round_, log):
    """One round of the mail programs on one folder: flags, new/ to cur/, unique parts, expunges."""
    cur, new = folder / "cur", folder / "new"
    try:
        names, fresh = os.listdir(cur), os.listdir(new)
    except OSError:
        return
    for name in rng.sample(names, min(10, len(names))):
        if ":2," in name and "F" in name.split(":2,")[1]:
            continue
        try:
            os.rename(cur / name, cur / flagged(name))
        except OSError:
            pass
    for name in rng.sample(fresh, min(2, len(fresh))):
        try:
            os.rename(new / name, cur / (name + ":2,"))
        except OSError:
            pass
    for name in rng.sample(names, min(3, len(names))):
        try:
            os.rename(cur / name, cur / with_uid(name, round_ * 10 + rng.randrange(10)))
        except OSError:
            pass
    if names and round_ % 10 == 3:
        note_expunged(cur / rng.choice(names), log)


def mail_reader(inbox, stop, delivered, seed, log):
    """The other mail programs: see reader_round; a new e-mail is delivered every fifth round."""
    rng, round_ = random.Random(seed), 0
    folders = maildirs(inbox)
    while not stop.is_set():
        reader_round(rng, rng.choice(folders), round_, log)
        if round_ % 5 == 0:
            unique = f"{int(time.time())}.R{round_}P{os.getpid()}.reader"
            text = f"From: new@example.org\nSubject: new {round_}\nMessage-ID: <new-{seed}-{round_}@x>\n\nnew\n"
            (inbox / "tmp" / unique).write_text(text)
            os.rename(inbox / "tmp" / unique, inbox / "new" / unique)
            delivered.value += 1
        round_ += 1
        time.sleep(0.002)


def dovecot_peer(sandbox, ids, stop, seed, log):
    """Dovecot's doveadm flags and expunges messages of the Inbox while the job runs."""
    rng, round_ = random.Random(seed), 0
    adm = [str(SANDBOX), "doveadm", str(sandbox)]
    while not stop.is_set():
        mid = rng.choice(ids).decode()
        query = ["mailbox", "INBOX", "header", "Message-ID", mid]
        if round_ % 8 == 7:
            subprocess.run(adm + ["expunge", "-u", "user"] + query, capture_output=True)
            left = subprocess.run(adm + ["search", "-u", "user"] + query, capture_output=True, text=True)
            if left.returncode == 0 and not left.stdout.strip():
                with open(log, "ab") as out:
                    out.write(mid.encode() + b"\n")
        else:
            verb = "add" if round_ % 2 == 0 else "remove"
            subprocess.run(adm + ["flags", verb, "-u", "user", "\\Flagged"] + query, capture_output=True)
        round_ += 1


class Run:
    """One run of one job on a fresh store, and its counts."""

    def __init__(self, args, work, job, index):
        self.args, self.work, self.job, self.index = args, work, job, index
        self.dovecot = work / "dovecot" if args.dovecot else None
        self.store = self.dovecot / "Maildir" if self.dovecot else work / f"store{index}"
        self.inbox = self.store if self.dovecot else self.store / "Inbox"
        self.log = work / "expunged.log"

    def make_store(self):
        generated = self.work / f"generated{self.index}"
        subprocess.run([sys.executable, str(HERE / "generate-store.py"), str(generated), str(self.args.emails),
                        "--seed", str(self.args.seed + self.index)], check=True, capture_output=True)
        if not self.dovecot:
            generated.rename(self.store)
        else:
            for sub in ("cur", "new", "tmp"):
                (self.store / sub).mkdir(parents=True, exist_ok=True)
            # The Inbox alone, served by Dovecot: every generated message lands in its cur/ or new/.
            for d in maildirs(generated):
                for sub in ("cur", "new"):
                    for path in (d / sub).iterdir():
                        shutil.move(str(path), str(self.store / sub / path.name))
            shutil.rmtree(generated)
        for sub in ("cur", "new", "tmp"):
            (self.store / (".Archive" if self.dovecot else "Archive") / sub).mkdir(parents=True, exist_ok=True)
        self.log.unlink(missing_ok=True)
        shutil.rmtree(self.work / "out", ignore_errors=True)

    def qelbat(self, env):
        command = [str(self.args.build / "bin" / "qelbat"), str(self.work / f"{self.job}.qef"), "/quiet"]
        if self.dovecot:
            subprocess.run(["chown", "-R", "mailtest:mailtest", str(self.store), str(self.work)], check=True)
            subprocess.run([str(SANDBOX), "doveadm", str(self.dovecot), "force-resync", "-u", "user", "*"],
                           capture_output=True)
            command = ["runuser", "-u", "mailtest", "--", "env", *[f"{k}={v}" for k, v in env.items()]] + command
        return subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True)

    def execute(self):
        self.make_store()
        originals = dict(messages(self.inbox, not self.dovecot))
        env = dict(os.environ, TROVANTA_HOME=str(self.work / "home"), MAILDIR=str(self.store), LC_ALL="C.UTF-8",
                   TMPDIR=str(self.work / "tmp"))
        stop, delivered = multiprocessing.Event(), multiprocessing.Value("i", 0)
        if self.dovecot:
            peer = multiprocessing.Process(target=dovecot_peer, args=(self.dovecot, sorted(originals), stop,
                                                                     self.args.seed + self.index, self.log))
        else:
            peer = multiprocessing.Process(target=mail_reader, args=(self.inbox, stop, delivered,
                                                                    self.args.seed + self.index, self.log))
        peer.start()
        result = self.qelbat(env)
        stop.set()
        peer.join()
        return self.count(originals, delivered.value, result)

    def count(self, originals, delivered, result):
        expunged = set(self.log.read_bytes().split()) if self.log.exists() else set()
        everything = messages(self.store)
        held = {}
        for mid, _ in everything:
            held[mid] = held.get(mid, 0) + 1
        source = {mid for mid, _ in messages(self.inbox, not self.dovecot)} if self.job == "move" else set()
        kept = [mid for mid in originals if mid not in expunged]
        if self.job == "move":
            skipped = sum(1 for mid in kept if mid in source)
        else:
            latest = dict(everything)
            skipped = sum(1 for mid in kept if mid in latest and not processed(self.job, originals[mid], latest[mid]))
        faults = {"stopped": int(result.returncode not in (0, 3)), "skipped": skipped,
                  "lost": sum(1 for mid in kept if mid not in held) + max(0, delivered - self.delivered_held(held, expunged)),
                  "doubled": sum(n - 1 for n in held.values()),
                  "brought back": sum(1 for mid in expunged if mid in (source if self.job == "move" and self.dovecot
                                                                       else held))}
        if os.environ.get("CW_DEBUG") and any(faults.values()):
            print("lost", [m for m in kept if m not in held], "back", [m for m in expunged if m in held])
        if any(faults.values()):
            print(f"{self.job} run {self.index + 1}: exit code {result.returncode}, {faults}; "
                  f"{result.stderr.decode(errors='replace')[-300:]}", flush=True)
        if not self.dovecot:
            shutil.rmtree(self.store, ignore_errors=True)
        else:
            for d in maildirs(self.store):
                for sub in ("cur", "new"):
                    shutil.rmtree(d / sub)
                    (d / sub).mkdir()
        return faults, len(expunged)

    @staticmethod
    def delivered_held(held, expunged):
        """The delivered e-mails that are in the store or were expunged."""
        return sum(1 for mid in set(held) | expunged if mid.startswith(b"<new-"))


def register(args, work, env):
    for lib in ("libtrovanta_outlook.so", "libtrovanta_qelutils.so"):
        command = [str(args.build / "bin" / "regsvr"), str(args.build / "lib" / lib)]
        if args.dovecot:
            command = ["runuser", "-u", "mailtest", "--", "env", f"TROVANTA_HOME={env['TROVANTA_HOME']}"] + command
        subprocess.run(command, env=env, check=True, capture_output=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-b", "--build", type=Path, default=HERE.parent / "build")
    parser.add_argument("-n", "--emails", type=int, default=2000)
    parser.add_argument("-r", "--runs", type=int, default=20, help="runs of each job")
    parser.add_argument("-s", "--seed", type=int, default=1)
    parser.add_argument("-w", "--work")
    parser.add_argument("-j", "--jobs", default=",".join(JOBS))
    parser.add_argument("--dovecot", action="store_true")
    args = parser.parse_args()
    args.build = args.build.resolve()
    work = Path(args.work or tempfile.mkdtemp(prefix="concurrent-writer-")).resolve()
    for d in ("home", "tmp"):
        (work / d).mkdir(parents=True, exist_ok=True)
    if args.dovecot:
        os.chmod(work, 0o755)
        subprocess.run([str(SANDBOX), "start", str(work / "dovecot")], check=True, capture_output=True)
        subprocess.run(["chown", "-R", "mailtest:mailtest", str(work / "home"), str(work / "tmp")], check=True)
        os.chmod(work / "home", 0o700)
    env = dict(os.environ, TROVANTA_HOME=str(work / "home"))
    summary = []
    try:
        register(args, work, env)
        for job in args.jobs.split(","):
            (work / f"{job}.qef").write_bytes(job_text(job, work).replace("\n", "\r\n").encode())
            totals, expunged = {}, 0
            for index in range(args.runs):
                faults, gone = Run(args, work, job, index).execute()
                expunged += gone
                for key, value in faults.items():
                    totals[key] = totals.get(key, 0) + value
            summary.append((job, totals, expunged))
            print(f"{job}: {args.runs} runs, {expunged} expunged meanwhile: " +
                  ", ".join(f"{key} {value}" for key, value in totals.items()), flush=True)
    finally:
        if args.dovecot:
            subprocess.run([str(SANDBOX), "stop", str(work / "dovecot")], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    peer = "Dovecot" if args.dovecot else "the mail programs"
    print(f"{args.runs} runs of each job on {args.emails} e-mails beside {peer}: " +
          "; ".join(f"{job} " + ", ".join(f"{k} {v}" for k, v in totals.items()) for job, totals, _ in summary))
    return 0 if not any(any(t.values()) for _, t, _ in summary) else 1


if __name__ == "__main__":
    sys.exit(main())
