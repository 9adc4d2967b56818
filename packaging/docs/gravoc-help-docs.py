#!/usr/bin/env python3
"""Writes what gravoc's manual page says of each command, and gravoc's bash completion, from the
help texts of the built program and from nothing else, so that neither can drift from --help.

    gravoc-help-docs.py --program build/src/cli/gravoc --template gravoc-completion.bash.in \\
                        --commands-h2m commands.h2m --completion gravoc

It reads `gravoc --help` and `gravoc COMMAND --help` for each command and relies on their shape:
  - "Usage: gravoc COMMAND ..." first, more usage lines or continuations indented below it;
  - blocks of a heading ending in ":" and rows indented by two spaces, a row's term and its text
    apart by two spaces or more, or its text on lines indented further;
  - the program's "Commands:" block: one row a command, its first word the command, lower-case
    words after it the words of a command in two words ("preset save FILE");
  - in a usage: "--option ARG" for an option with a value, "a|b|1..16" for fixed values (ranges
    of numbers are spelt out), "[...]" optional, "..." repeated, FILE or PATH a file name,
    COMMAND a command, any other upper-case word a free value unless a "Values:" block lists it
    ("  NOTE   A2, A#2, ..." with comma-separated values, in double quotes where they hold spaces);
  - the same placeholder twice in a usage ("[NOTE [NOTE]]") names two different values;
  - a "Parameters and their values:" block gives the names that NAME takes, and a parameter whose
    values read "on or off" takes those two as the VALUE after it;
  - an "Options:" block lists the options and their values.
The commands part is roff for help2man's --include: a COMMANDS section with each command's usage
and text (the options and exit codes that every command repeats are left to the main part).
The completion is the template with the tables, as bash associative arrays, in place of its
@GRAVOC_COMPLETION_TABLES@ line.
"""
import argparse
import os
import re
import subprocess
import sys

PLACEHOLDER = re.compile(r'[A-Z][A-Z0-9_-]*')
LITERAL = re.compile(r'[a-z][a-z0-9-]*')
RANGE = re.compile(r'(-?\d+)\.\.(-?\d+)')
TOKEN = re.compile(r'"[^"]*"[^\s"]*|\S+')
FILE_PLACEHOLDERS = {'FILE', 'PATH'}


def help_text(program, words):
    env = dict(os.environ, LC_ALL='C.UTF-8')
    env.pop('DISPLAY', None)
    result = subprocess.run([program, *words, '--help'], capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit(f'{program} {" ".join(words)} --help failed ({result.returncode}): '
                 f'{result.stderr.strip()}')
    return result.stdout


class Help:
    """One help text cut into its usage lines, its paragraphs and its blocks of rows."""

    def __init__(self, text):
        self.usages = []      # each usage as one line, continuations joined
        self.parts = []       # ('para', [lines]) or ('block', heading, [(term, text)])
        lines = text.rstrip('\n').split('\n')
        i = 0
        if lines and lines[0].startswith('Usage:'):
            self.usages.append(lines[0][len('Usage:'):].strip())
            i = 1
            while i < len(lines) and lines[i][:1].isspace():
                line = lines[i].strip()
                if line.startswith('or:'):
                    line = line[3:].strip()
                if line.startswith(self.usages[0].split()[0] + ' '):
                    self.usages.append(line)
                else:
                    self.usages[-1] += ' ' + line
                i += 1
        group = []
        for line in lines[i:] + ['']:
            if line.strip():
                group.append(line)
            elif group:
                self._add_group(group)
                group = []

    def _add_group(self, group):
        para = []
        i = 0
        while i < len(group):
            line = group[i]
            heading = (not line[:1].isspace() and line.rstrip().endswith(':')
                       and i + 1 < len(group) and group[i + 1][:1].isspace())
            if heading:
                if para:
                    self.parts.append(('para', para))
                    para = []
                rows_end = i + 1
                while rows_end < len(group) and group[rows_end][:1].isspace():
                    rows_end += 1
                self.parts.append(('block', line.strip(), rows(group[i + 1:rows_end])))
                i = rows_end
            else:
                para.append(line.strip())
                i += 1
        if para:
            self.parts.append(('para', para))

    def block(self, pattern):
        for part in self.parts:
            if part[0] == 'block' and re.match(pattern, part[1]):
                return part[2]
        return []


def indent(line):
    return len(line) - len(line.lstrip())


def rows(lines):
    """The rows of a block: (term, text). A row starts at the block's least indent; a line indented
    further continues the text of the row above."""
    least = min(indent(line) for line in lines)
    # Where the texts start: the most common column after a gap of two spaces or more.
    columns = {}
    for line in lines:
        if indent(line) == least:
            m = re.search(r'\S(\s{2,})\S', line)
            if m:
                columns[m.end(1)] = columns.get(m.end(1), 0) + 1
    column = max(columns, key=columns.get) if columns else None
    result = []
    for line in lines:
        if indent(line) > least and result:
            term, text = result[-1]
            result[-1] = (term, (text + ' ' + line.strip()).strip())
            continue
        m = re.search(r'\S(\s{2,})\S', line)
        if m:
            result.append((line[:m.start(1)].strip(), line[m.end(1):].strip()))
        elif (column and len(line) > column and line[column - 1] == ' '
              and line[column] != ' '):
            result.append((line[:column].strip(), line[column:].strip()))
        else:
            result.append((line.strip(), ''))
    return result


def tokens(text):
    return TOKEN.findall(text)


def listed_values(text):
    """'"Not Assigned", bypass, preset' -> ['Not Assigned', 'bypass', 'preset']"""
    values = []
    for item in re.findall(r'"[^"]*"|[^,]+', text):
        item = item.strip()
        if item.startswith('"') and item.endswith('"') and len(item) >= 2:
            item = item[1:-1]
        if item:
            values.append(item)
    return values


def squeezed(name):
    """A parameter name as gravoc compares it: without regard to case, spaces or underscores."""
    return re.sub(r'[ _]', '', name).casefold()


class Command:
    """What the completion knows of one command (or of one command in two words)."""

    def __init__(self, path):
        self.path = path          # 'set', 'preset save'
        self.options = []         # its options, the common ones included
        self.option_args = {}     # option -> its value's token in the usage
        self.slots = []           # the positional arguments' tokens, in order
        self.repeat_from = None   # the first slot that repeats, when the last ones do


def parse_usage(program_name, usage, command_names):
    """(command words, Command) from one usage line; None when it does not name a command."""
    words = tokens(usage)
    if not words or words[0] != program_name:
        return None
    words = words[1:]
    path = []
    while words and LITERAL.fullmatch(words[0]) and (path or words[0] in command_names):
        path.append(words.pop(0))
    if not path:
        return None
    command = Command(' '.join(path))
    groups = []  # the slot index at which each open "[" started
    i = 0
    while i < len(words):
        raw = words[i]
        opens = len(raw) - len(raw.lstrip('['))
        closes = len(raw) - len(raw.rstrip(']'))
        word = raw.strip('[]')
        for _ in range(opens):
            groups.append(len(command.slots))
        if word == 'OPTIONS':
            pass
        elif word.startswith('--'):
            name = word.split('=')[0]
            if name not in command.options:
                command.options.append(name)
            following = words[i + 1] if i + 1 < len(words) else ''
            if (closes == 0 and following and not following.startswith(('[', '--'))
                    and following.strip(']') != '...'):
                command.option_args[name] = following.rstrip(']')
                closes = len(following) - len(following.rstrip(']'))
                i += 1
        elif word == '...':
            command.repeat_from = groups[-1] if groups else 0
        elif word:
            command.slots.append(word)
        for _ in range(min(closes, len(groups))):
            groups.pop()
        i += 1
    if command.repeat_from is not None and command.repeat_from >= len(command.slots):
        command.repeat_from = None
    return path, command


class Values:
    """What one value (an option's, or a positional argument's) may be."""

    def __init__(self):
        self.words = []
        self.files = False
        self.per_name = None  # name -> values, for a VALUE that follows a parameter's NAME

    def add(self, words):
        for w in words:
            if w not in self.words:
                self.words.append(w)


def resolve(token, listed, parameters, command_names):
    """The values a usage token stands for. `parameters` are the rows of the command's
    "Parameters" block, for a positional NAME and VALUE; none for an option's value."""
    values = Values()
    for alternative in re.findall(r'"[^"]*"|[^|]+', token.strip('[]')):
        m = RANGE.fullmatch(alternative)
        if alternative.startswith('"'):
            values.add([alternative.strip('"')])
        elif m:
            low, high = int(m.group(1)), int(m.group(2))
            if high - low <= 128:
                values.add([str(n) for n in range(low, high + 1)])
        elif PLACEHOLDER.fullmatch(alternative):
            if alternative in listed:
                values.add(listed[alternative])
            elif alternative in FILE_PLACEHOLDERS:
                values.files = True
            elif alternative == 'COMMAND':
                values.add(command_names)
            elif alternative == 'NAME' and parameters:
                # A parameter whose values are a remark in brackets cannot be set.
                values.add([name for name, text in parameters if not text.startswith('(')])
            elif alternative == 'VALUE' and parameters:
                values.per_name = {}
                for name, text in parameters:
                    m2 = re.fullmatch(r'(\S+) or (\S+)', text)
                    if m2:
                        values.per_name[squeezed(name)] = [m2.group(1), m2.group(2)]
        elif LITERAL.fullmatch(alternative):
            values.add([alternative])
    return values


def option_rows(block):
    """'--port PATH' rows of an Options: block -> [(option, value token or '')]"""
    result = []
    for term, _ in block:
        for part in term.split(','):
            words = part.split()
            if words and words[0].startswith('--'):
                result.append((words[0], words[1] if len(words) > 1 else ''))
    return result


def bash_word(text):
    return "'" + text.replace("'", "'\\''") + "'"


def bash_table(name, table):
    lines = [f'declare -gA {name}=(']
    for key in sorted(table):
        lines.append(f'  [{bash_word(key)}]={bash_word(table[key])}')
    lines.append(')')
    return '\n'.join(lines)


# The manual page ---------------------------------------------------------------------------------

def roff(text):
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return ('\\&' + text) if text.startswith(('.', "'")) else text


def roff_usage(usage):
    """A usage line: the program and command words in bold, placeholders in italics."""
    out = []
    leading = True
    for word in tokens(usage):
        bare = word.strip('[]')
        if leading and LITERAL.fullmatch(word):
            out.append('\\fB' + roff(word) + '\\fR')
            continue
        leading = False
        if PLACEHOLDER.fullmatch(bare) or bare.startswith('--'):
            font = '\\fI' if PLACEHOLDER.fullmatch(bare) else '\\fB'
            start = word.index(bare)
            out.append(roff(word[:start]) + font + roff(bare) + '\\fR' +
                       roff(word[start + len(bare):]))
        else:
            out.append(roff(word))
    return ' '.join(out)


def commands_section(program_name, main, helps):
    common_options = set(main.block(r'Options:$'))
    common_paras = {tuple(p[1]) for p in main.parts if p[0] == 'para'}
    out = ['[COMMANDS]']
    for name, text in helps:
        h = Help(text)
        usages = [u for u in h.usages if u.split()[1:2] == [name]]
        if not usages:
            continue
        out.append(f'.SS "{program_name} {name}"')
        out.append('.nh')
        out.append('.ad l')
        out.append('\n.br\n'.join(roff_usage(u) for u in usages))
        out.append('.ad')
        out.append('.hy')
        for part in h.parts:
            if part[0] == 'para':
                if tuple(part[1]) in common_paras:
                    continue
                out.append('.PP')
                out.append(roff(' '.join(part[1])))
                continue
            heading, block = part[1], [r for r in part[2] if r not in common_options]
            if not block:
                continue
            # A table as the help shows it: the terms in a column as wide as the longest (up
            # to 18), no blank line between rows, no word split over two lines.
            width = min(max(len(term) for term, _ in block) + 2, 18)
            out.append('.PP')
            out.append(roff(heading))
            out.append('.RS')
            out.append('.PD 0')
            out.append('.nh')
            for term, description in block:
                out.append(f'.TP {width}')
                font = '\\fI' if PLACEHOLDER.fullmatch(term) else '\\fB'
                out.append(font + roff(term) + '\\fR')
                out.append(roff(description) if description else '.br')
            out.append('.hy')
            out.append('.PD')
            out.append('.RE')
    return '\n'.join(out) + '\n'


# The whole ---------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--program', required=True)
    parser.add_argument('--template', required=True)
    parser.add_argument('--commands-h2m', required=True)
    parser.add_argument('--completion', required=True)
    args = parser.parse_args()

    main_help = Help(help_text(args.program, []))
    program_name = tokens(main_help.usages[0])[0]
    command_rows = main_help.block(r'Commands:$')
    if not command_rows:
        sys.exit('gravoc --help lists no commands')
    command_names = []
    for term, _ in command_rows:
        first = tokens(term)[0]
        if first not in command_names:
            command_names.append(first)
    common = option_rows(main_help.block(r'Options:$'))

    helps = []
    commands = {}   # path -> Command
    words = {}      # command or first words -> the words that may follow them
    values = {}     # 'path --option' or 'path #slot' -> Values
    for name in command_names:
        text = help_text(args.program, [name])
        helps.append((name, text))
        h = Help(text)
        listed = {term: listed_values(desc) for term, desc in h.block(r'Values\b')}
        parameters = h.block(r'Parameters\b')
        usages = [u for u in h.usages if tokens(u)[1:2] == [name]]
        # A command whose own help is the program's (help) is known by its row in Commands:.
        usages += [f'{program_name} {term}' for term, _ in command_rows
                   if tokens(term)[0] == name and not usages]
        own_options = option_rows(h.block(r'Options:$'))
        for usage in usages:
            parsed = parse_usage(program_name, usage, command_names)
            if not parsed:
                continue
            path, command = parsed
            for k in range(1, len(path)):
                follow = words.setdefault(' '.join(path[:k]), [])
                if path[k] not in follow:
                    follow.append(path[k])
            known = commands.setdefault(command.path, command)
            if known is not command:  # a second usage of the same command: merge
                for option in command.options:
                    if option not in known.options:
                        known.options.append(option)
                known.option_args.update(command.option_args)
            for option, arg in own_options or common:
                if option not in known.options:
                    known.options.append(option)
                if arg and (option, arg) not in common:
                    known.option_args.setdefault(option, arg)
            for option, arg in known.option_args.items():
                values[f'{known.path} {option}'] = resolve(arg, listed, [], command_names)
            for k, slot in enumerate(known.slots):
                values[f'{known.path} #{k}'] = resolve(slot, listed, parameters, command_names)

    # Options may come anywhere on the line, so a command in two words takes the options of its
    # second words after its first word too ("gravoc firmware --image X upgrade").
    for first in words:
        paths = [c for path, c in commands.items() if path.startswith(first + ' ')]
        if first in commands or not paths:
            continue
        merged = commands[first] = Command(first)
        for c in paths:
            for option in c.options:
                if option not in merged.options:
                    merged.options.append(option)
                key = f'{c.path} {option}'
                if key in values and f'{first} {option}' not in values:
                    values[f'{first} {option}'] = values[key]

    tables = {name: {} for name in ('opts', 'takes_value', 'words', 'values', 'files',
                                    'slots', 'repeat', 'per_name', 'distinct')}
    tables['opts'][program_name] = ' '.join(option for option, _ in common)
    for option, arg in common:
        if arg:
            tables['takes_value'][option] = '1'
            values[f' {option}'] = resolve(arg, {}, [], command_names)
    tables['words'][program_name] = ' '.join(command_names)
    for first, follow in words.items():
        tables['words'][first] = ' '.join(follow)
    for path, command in commands.items():
        tables['opts'][path] = ' '.join(command.options)
        for option in command.option_args:
            tables['takes_value'][option] = '1'
        tables['slots'][path] = str(len(command.slots))
        if command.repeat_from is not None:
            tables['repeat'][path] = str(command.repeat_from)
        # Arguments of the same kind in a row ("NOTE [NOTE]") each name a different one.
        bare = [slot.strip('[]') for slot in command.slots]
        if command.repeat_from is None and len(bare) != len(set(bare)):
            tables['distinct'][path] = '1'
    for key, v in values.items():
        if v.words:
            tables['values'][key] = '\n'.join(v.words)
        if v.files:
            tables['files'][key] = '1'
        for name, words_of_name in (v.per_name or {}).items():
            tables['per_name'][f'{key}={name}'] = '\n'.join(words_of_name)

    generated = '\n'.join(bash_table(f'_gravoc_{name}', table) for name, table in tables.items())
    with open(args.template, encoding='utf-8') as f:
        template = f.read()
    if '@GRAVOC_COMPLETION_TABLES@' not in template:
        sys.exit(f'{args.template} has no @GRAVOC_COMPLETION_TABLES@ line')
    with open(args.completion, 'w', encoding='utf-8') as f:
        f.write(template.replace('@GRAVOC_COMPLETION_TABLES@', generated))
    with open(args.commands_h2m, 'w', encoding='utf-8') as f:
        f.write(commands_section(program_name, main_help, helps))


if __name__ == '__main__':
    main()
