#!/usr/bin/env python3
"""Fails when a coroutine uses a form that g++ 12 can miscompile.

g++ 12 can destroy a temporary that shares a full-expression with co_await twice, so the only accepted form is
a named task awaited on its own:

    auto request = api.get(endpoint, query);   // arguments are named locals, the task a named local
    const QString body = co_await request;      // or `co_await request;`, or `x = co_await request;`

What it matches, over src/ dataservice/ tests/ bench/ (*.cpp, *.h; comments and string literals are ignored):
  1. `co_await` not followed by a plain identifier and `;` (`co_await f(x)`, `co_await a.b`, `co_await t)` ...);
  2. `co_await` inside parentheses (`f(co_await t)`, `if (co_await t)`), or whose statement is anything but an
     optional declaration or assignment (`T x =`, `x =`, `x.m =`, `p->m =`, `*p =`) in front of it
     (`co_return co_await t;`, `x + co_await t;`); a leading `if (...)`, `else`, `for (...)`, `while (...)` or `do` is allowed;
  3. `co_await` inside a `catch` block (C++ forbids it; keep the std::exception_ptr and await after the handler);
  4. `co_return` of a member: `co_return _x;`, `co_return this->x;`, `co_return std::move(_x);`.
It does not look at how the awaited task was built: naming its arguments is left to review.

Usage: check_coawait.py [root]   (root defaults to the repository holding this script)
"""

import pathlib
import re
import sys

FOLDERS = ("src", "dataservice", "tests", "bench")
AWAIT = re.compile(r"\bco_await\b")
CATCH = re.compile(r"\bcatch\s*\(")
MEMBER_RETURN = re.compile(r"\bco_return\s+(?:_\w+|this\s*->\s*\w+|std::move\s*\(\s*(?:_\w+|this\s*->\s*\w+)\s*\))\s*;")
# What may stand before `co_await` in its statement: a declaration or a plain lvalue, then one `=`.
ASSIGNED = re.compile(r"^(?:[\w\s:<>,*&\[\].]|->)*[\w\]>]\s*(?<![=!<>])=$|^\*\s*\w+\s*=$")
CONTROL = re.compile(r"^(?:else\b|do\b|(?:if(?:\s+constexpr)?|while|for|switch)\s*(?=\())")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals replaced by spaces; newlines are kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
        i = j
    return "".join(out)


def skip_balanced(text, i, opening, closing):
    """Index just past the bracket that closes the one at text[i]."""
    depth = 0
    while i < len(text):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def strip_control(prefix):
    while True:
        match = CONTROL.match(prefix)
        if not match:
            return prefix
        rest = prefix[match.end():]
        if rest.startswith("("):
            rest = rest[skip_balanced(rest, 0, "(", ")"):]
        prefix = rest.lstrip()


def await_problem(code, at):
    after = code[at + len("co_await"):]
    operand = re.match(r"\s*([A-Za-z_]\w*)\s*;", after)
    if not operand or operand.group(1) in ("this",):
        return "co_await of something other than a named task (name the task in a local first)"
    depth = 0
    i = at - 1
    while i >= 0:
        c = code[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                return "co_await inside parentheses (await into a named local first)"
            depth -= 1
        elif c in ";{}" and depth == 0:
            break
        i -= 1
    prefix = " ".join(code[i + 1:at].split())
    prefix = strip_control(prefix)
    if prefix and not ASSIGNED.match(prefix):
        return "co_await inside a larger expression (`%s co_await ...`): await into a named local first" % prefix
    return None


def catch_bodies(code):
    for match in CATCH.finditer(code):
        i = skip_balanced(code, match.end() - 1, "(", ")")
        while i < len(code) and code[i].isspace():
            i += 1
        if i < len(code) and code[i] == "{":
            yield i, skip_balanced(code, i, "{", "}")


def check_file(path):
    text = path.read_text(encoding="utf-8", errors="replace")
    code = blank_comments_and_strings(text)
    problems = []

    def line_of(index):
        return code.count("\n", 0, index) + 1

    bodies = list(catch_bodies(code))
    for match in AWAIT.finditer(code):
        at = match.start()
        if any(start < at < end for start, end in bodies):
            problems.append((line_of(at), "co_await inside a catch block (keep the exception_ptr, await after it)"))
            continue
        problem = await_problem(code, at)
        if problem:
            problems.append((line_of(at), problem))
    for match in MEMBER_RETURN.finditer(code):
        problems.append((line_of(match.start()), "co_return of a member (copy it into a local first)"))
    return sorted(problems)


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = 0
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            for line, message in check_file(path):
                print("%s:%d: %s" % (path.relative_to(root), line, message))
                found += 1
    if found:
        print("check_coawait: %d place(s) break the coroutine rule (see tools/check_coawait.py)" % found)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
