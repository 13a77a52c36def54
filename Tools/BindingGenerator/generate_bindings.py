#!/usr/bin/env python3
"""Writes the internal-call bindings from their descriptions.

Every internal call of the managed engine API is described once, in a plain
text file per managed class (Runtime/ExportGenerated/Descriptions/<Class>.txt).
From those, the type map and the registration table beside them, this script
writes:

1. per class, the C# partial part with the class's InternalCall declarations
   (managed/ZorvaEngine/<Class>.InternalCalls.cs in the output folder); the
   hand-written part keeps the script-side bodies and every field;
2. the registration rows, registrars, file order, class orders and the value
   types crossing the boundary (Runtime/ExportGenerated/InternalCallRegistration.cpp);
3. per implementation file, the extern "C" prototypes of its calls with real
   types (Runtime/ExportGenerated/iPhonePlayer-armv7/<File>.generated.h),
   which the implementation file includes first, so a definition with another
   signature does not compile.

A description:

    # comment
    class ZorvaEngine.Object            (or "struct" for a value type)
    file ZorvaEngineObject              (its generated file, as the table names it)

    public static bool CompareBaseObjects(Object lhs, Object rhs)
    public string get_name()
    public void set_name(string value)
    public override string ToString()
    public .ctor()
    private static Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis)

An entry is one registered member: C# visibility, "static" for a static
member, "override" where the C# member overrides, the result type (none for
".ctor"), the registered member name and the parameters, value types with
"ref" or "out" (scalars may take them too). Entries are in the class's
registration order. "get_X" and "set_X" entries become the accessors of the
C# property X. A value type whose calls are all static (a holder of static
functions) needs no mapping in the type map; one with instance calls does.

Native shapes (what the script runtime, Mono 6.8, passes):
- the receiver of an instance member of a reference class: MonoObject* self;
- the receiver of an instance member of a value type: a pointer to the value,
  T* self. The runtime passes the value's address, not a copy, and writes
  through it reach the caller's value (checked on Mono 6.8 with a struct whose
  instance internal call changed a field of its receiver);
- "ref" and "out" value-type and scalar arguments: T*; value-type results
  by value;
- "ref" and "out" strings: MonoString**, the caller's slot, which the
  binding may fill with a new string;
- "ref" and "out" record arguments (value types that hold references): a
  pointer to the record's data, whose fields the binding reads at the
  offsets the runtime gives; records are never results;
- the other types as TypeMap.txt maps them.

A refusal is printed as "file:line: reason" and ends the script with status 1
before anything is written.
"""

import argparse
import os
import re
import sys

TOTAL_LINE = "total"
TYPE_MAP_FILE = "TypeMap.txt"
REGISTRATION_TABLE_FILE = "RegistrationTable.txt"
DEFAULT_NAMESPACE = "ZorvaEngine"
IMPLEMENTATION_FOLDER = "Runtime/ExportGenerated/iPhonePlayer-armv7"
REGISTRATION_SOURCE = "Runtime/ExportGenerated/InternalCallRegistration.cpp"
MANAGED_FOLDER = "managed/ZorvaEngine"

VISIBILITIES = ("public", "private", "internal", "protected")
MODIFIERS = VISIBILITIES + ("static", "override")
CONSTRUCTOR = ".ctor"


class Refusal(Exception):
    """A fault in the descriptions or the tables, with its place."""

    def __init__(self, path, line, reason):
        super().__init__("%s:%d: %s" % (path, line, reason))
        self.path = path
        self.line = line
        self.reason = reason


# ---------------------------------------------------------------- reading


def _content_lines(path):
    """(line number, text) of every line that is not blank or a comment."""
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            text = raw.split("#", 1)[0].strip()
            if text:
                yield number, text


class TableClass:
    def __init__(self, namespace, name, count, file, row, line):
        self.namespace = namespace
        self.name = name
        self.count = count
        self.file = file
        self.row = row
        self.line = line

    @property
    def full_name(self):
        return "%s.%s" % (self.namespace, self.name)


class TableRow:
    def __init__(self, number, file, calls, classes, line):
        self.number = number
        self.file = file
        self.calls = calls
        self.classes = classes
        self.line = line


class RegistrationTable:
    """The generated files in registration order, each with its classes and their call counts."""

    def __init__(self, rows, total_classes, total_calls):
        self.rows = rows
        self.total_classes = total_classes
        self.total_calls = total_calls
        self.classes = {}
        for row in rows:
            for table_class in row.classes:
                self.classes[table_class.full_name] = table_class

    @property
    def files(self):
        return [row.file for row in self.rows]


def _number(path, line, text, what):
    if not re.fullmatch(r"[0-9]+", text):
        raise Refusal(path, line, "%s '%s' is not a number" % (what, text))
    return int(text)


def read_registration_table(path):
    rows = []
    total = None
    seen = {}
    for line, text in _content_lines(path):
        fields = text.split()
        if fields[0] == TOTAL_LINE:
            if len(fields) != 3:
                raise Refusal(path, line, "expected 'total <classes> <calls>'")
            total = (_number(path, line, fields[1], "class total"), _number(path, line, fields[2], "call total"), line)
            continue
        if total is not None:
            raise Refusal(path, line, "rows after the total line")
        if len(fields) < 4:
            raise Refusal(path, line, "expected '<row> <file> <calls> <Class>:<count>...'")
        number = _number(path, line, fields[0], "row")
        expected = len(rows) + 1
        if number != expected:
            raise Refusal(path, line, "file %s out of order: row %d where row %d is due" % (fields[1], number, expected))
        calls = _number(path, line, fields[2], "call count")
        row = TableRow(number, fields[1], calls, [], line)
        for entry in fields[3:]:
            match = re.fullmatch(r"(?:([A-Za-z_][A-Za-z0-9_]*)\.)?([A-Za-z_][A-Za-z0-9_]*):([0-9]+)", entry)
            if not match:
                raise Refusal(path, line, "expected <Class>:<count>, not '%s'" % entry)
            namespace = match.group(1) or DEFAULT_NAMESPACE
            table_class = TableClass(namespace, match.group(2), int(match.group(3)), row.file, number, line)
            if table_class.full_name in seen:
                raise Refusal(path, line, "class %s listed twice (first at line %d)" % (table_class.full_name, seen[table_class.full_name]))
            seen[table_class.full_name] = line
            row.classes.append(table_class)
        listed = sum(c.count for c in row.classes)
        if listed != calls:
            raise Refusal(path, line, "file %s has %d calls but its classes add up to %d" % (row.file, calls, listed))
        rows.append(row)
    if total is None:
        raise Refusal(path, 1, "no total line")
    classes, calls, line = total
    counted_classes = sum(len(row.classes) for row in rows)
    counted_calls = sum(row.calls for row in rows)
    if (classes, calls) != (counted_classes, counted_calls):
        raise Refusal(path, line, "the total says %d classes and %d calls; the rows hold %d and %d"
                      % (classes, calls, counted_classes, counted_calls))
    return RegistrationTable(rows, classes, calls)


SCALAR, REFERENCE, VALUE, RECORD = "scalar", "reference", "value", "record"
KINDS = (SCALAR, REFERENCE, VALUE, RECORD)


class MappedType:
    def __init__(self, managed, kind, native, header, line):
        self.managed = managed
        self.kind = kind
        self.native = native
        self.header = header
        self.line = line


class TypeMap:
    def __init__(self, path, types, array):
        self.path = path
        self.types = types
        self.array = array

    def lookup(self, managed):
        """The mapping of a managed type name ("Vector3", "Object[]", "float[,]"), or None."""
        array = re.fullmatch(r"(.+)\[,*\]", managed)
        if array:
            if self.lookup(array.group(1)) is None:
                return None
            return self.array
        return self.types.get(managed)

    @property
    def value_types(self):
        return [t for t in self.types.values() if t.kind == VALUE]


ARRAY_LINE = "[]"
RECEIVER = "object"
# The one reference that may cross by ref or out: the binding reads the
# string in the slot and may store a new one there.
STRING = "string"


def read_type_map(path):
    types = {}
    array = None
    for line, text in _content_lines(path):
        fields = text.split()
        if len(fields) not in (3, 4):
            raise Refusal(path, line, "expected '<managed type> <kind> <native type> [header]'")
        managed, kind, native = fields[:3]
        header = fields[3] if len(fields) == 4 else None
        if kind not in KINDS:
            raise Refusal(path, line, "kind '%s' is none of %s" % (kind, ", ".join(KINDS)))
        if header is not None and not re.fullmatch(r'<[^<>]+>|"[^"]+"', header):
            raise Refusal(path, line, "header %s is neither <...> nor \"...\"" % header)
        if kind == VALUE and header is None:
            raise Refusal(path, line, "value type %s needs the header of %s" % (managed, native))
        mapped = MappedType(managed, kind, native, header, line)
        if managed == ARRAY_LINE:
            if kind != REFERENCE:
                raise Refusal(path, line, "arrays are references")
            array = mapped
            continue
        if managed in types:
            raise Refusal(path, line, "type %s mapped twice (first at line %d)" % (managed, types[managed].line))
        types[managed] = mapped
    if array is None:
        raise Refusal(path, 1, "no mapping for arrays ('[]')")
    if RECEIVER not in types or types[RECEIVER].kind != REFERENCE:
        raise Refusal(path, 1, "no reference mapping for %s, the receiver of a class's instance calls" % RECEIVER)
    return TypeMap(path, types, array)


class Parameter:
    def __init__(self, passing, type_name, name):
        self.passing = passing  # "", "ref" or "out"
        self.type_name = type_name
        self.name = name


class Entry:
    def __init__(self, line, visibility, is_static, is_override, result, member, parameters):
        self.line = line
        self.visibility = visibility
        self.is_static = is_static
        self.is_override = is_override
        self.result = result  # None for a constructor
        self.member = member
        self.parameters = parameters

    @property
    def token(self):
        """The member as the C names spell it: ".ctor" loses its dot."""
        return self.member.replace(".", "")

    @property
    def accessor(self):
        """("get" or "set", property name) for a property accessor, else None."""
        match = re.fullmatch(r"(get|set)_(.+)", self.member)
        return (match.group(1), match.group(2)) if match else None


class Description:
    def __init__(self, path, kind, namespace, name, file, file_line, entries, header_line):
        self.path = path
        self.kind = kind
        self.namespace = namespace
        self.name = name
        self.file = file
        self.file_line = file_line
        self.entries = entries
        self.header_line = header_line

    @property
    def full_name(self):
        return "%s.%s" % (self.namespace, self.name)

    @property
    def stem(self):
        return os.path.splitext(os.path.basename(self.path))[0]

    def c_prefix(self):
        return "%s_%s" % (self.namespace.replace(".", ""), self.name)


IDENTIFIER = r"[A-Za-z_][A-Za-z0-9_]*"
ENTRY_PATTERN = re.compile(r"(?P<head>[^()]*?)\s*(?P<member>\.ctor|%s)\s*\((?P<parameters>[^()]*)\)" % IDENTIFIER)
# Arrays of one dimension or more ("int[]", "float[,]", "float[,,]").
TYPE_PATTERN = re.compile(r"%s(\[,*\])?" % IDENTIFIER)


def _parse_entry(path, line, text):
    match = ENTRY_PATTERN.fullmatch(text)
    if not match:
        raise Refusal(path, line, "expected '<visibility> [static] [override] <result> <member>(<parameters>)'")
    words = match.group("head").split()
    member = match.group("member")
    modifiers = []
    while words and words[0] in MODIFIERS:
        modifiers.append(words.pop(0))
    if member == CONSTRUCTOR:
        if words:
            raise Refusal(path, line, "a constructor has no result type")
        result = None
    else:
        if len(words) != 1 or not TYPE_PATTERN.fullmatch(words[0]):
            raise Refusal(path, line, "expected one result type before %s" % member)
        result = words[0]
    visibilities = [m for m in modifiers if m in VISIBILITIES]
    if len(visibilities) != 1:
        raise Refusal(path, line, "%s needs exactly one of %s" % (member, ", ".join(VISIBILITIES)))
    for modifier in modifiers:
        if modifiers.count(modifier) > 1:
            raise Refusal(path, line, "'%s' given twice" % modifier)
    is_static = "static" in modifiers
    is_override = "override" in modifiers
    if member == CONSTRUCTOR and is_static:
        raise Refusal(path, line, "a constructor is an instance member")
    if is_static and is_override:
        raise Refusal(path, line, "a static member cannot override")
    parameters = []
    names = set()
    listed = match.group("parameters").strip()
    # The commas of an array's rank ("float[,]") separate no parameters.
    for part in (re.split(r",(?![^\[\]]*\])", listed) if listed else []):
        words = part.split()
        passing = ""
        if words and words[0] in ("ref", "out"):
            passing = words.pop(0)
        if len(words) != 2 or not TYPE_PATTERN.fullmatch(words[0]) or not re.fullmatch(IDENTIFIER, words[1]):
            raise Refusal(path, line, "expected '[ref|out] <type> <name>', not '%s'" % part.strip())
        type_name, name = words
        if name == "self":
            raise Refusal(path, line, "parameter name 'self' is the receiver's")
        if name in names:
            raise Refusal(path, line, "parameter %s given twice" % name)
        names.add(name)
        parameters.append(Parameter(passing, type_name, name))
    return Entry(line, visibilities[0], is_static, is_override, result, member, parameters)


def read_description(path):
    lines = list(_content_lines(path))
    if not lines:
        raise Refusal(path, 1, "empty description")
    header_line, header = lines[0]
    match = re.fullmatch(r"(class|struct)\s+(%s(?:\.%s)*)\.(%s)" % (IDENTIFIER, IDENTIFIER, IDENTIFIER), header)
    if not match:
        raise Refusal(path, header_line, "expected 'class <Namespace>.<Class>' or 'struct <Namespace>.<Class>' first")
    kind, namespace, name = match.groups()
    if len(lines) < 2 or not re.fullmatch(r"file\s+%s" % IDENTIFIER, lines[1][1]):
        raise Refusal(path, lines[1][0] if len(lines) > 1 else header_line, "expected 'file <generated file>' second")
    file_line, file_text = lines[1]
    file = file_text.split()[1]
    entries = [_parse_entry(path, line, text) for line, text in lines[2:]]
    description = Description(path, kind, namespace, name, file, file_line, entries, header_line)
    if description.stem != name:
        raise Refusal(path, header_line, "the description of %s belongs in %s.txt" % (description.full_name, name))
    return description


# ---------------------------------------------------------------- checking


def _check_type(description, entry, type_map, type_name, what):
    mapped = type_map.lookup(type_name)
    if mapped is None:
        raise Refusal(description.path, entry.line, "unknown type %s (%s of %s): map it in %s"
                      % (type_name, what, entry.member, TYPE_MAP_FILE))
    return mapped


def check_description(description, table, type_map, implementation_files):
    path = description.path
    table_class = table.classes.get(description.full_name)
    if table_class is None:
        raise Refusal(path, description.header_line, "unknown class %s: %s has no such class"
                      % (description.full_name, REGISTRATION_TABLE_FILE))
    if description.file != table_class.file:
        raise Refusal(path, description.file_line, "%s is in file %s, not %s"
                      % (description.full_name, table_class.file, description.file))
    if description.file not in implementation_files:
        raise Refusal(path, description.file_line, "file %s has no implementation file %s/%s.cpp"
                      % (description.file, IMPLEMENTATION_FOLDER, description.file))
    mapped_self = type_map.lookup(description.name)
    is_value_type = mapped_self is not None and mapped_self.kind == VALUE
    is_struct = description.kind == "struct"
    # A record is a value type whose fields the runtime lays out: its own
    # calls can only be static, like those of an unmapped value type.
    is_record = mapped_self is not None and mapped_self.kind == RECORD
    if is_value_type != is_struct and ((mapped_self is not None and not is_record) or not is_struct):
        raise Refusal(path, description.header_line, "%s is %s in %s: write '%s'"
                      % (description.name, "a value type" if is_value_type else "not a value type", TYPE_MAP_FILE,
                         "struct" if is_value_type else "class"))
    if is_struct and not is_value_type:
        for entry in description.entries:
            if not entry.is_static:
                raise Refusal(path, entry.line, "instance call %s of a value type: map %s in %s with its native type"
                              % (entry.member, description.name, TYPE_MAP_FILE))

    seen = {}
    accessors = {}
    for index, entry in enumerate(description.entries):
        if entry.member in seen:
            raise Refusal(path, entry.line, "duplicate name %s::%s (first at line %d)"
                          % (description.full_name, entry.member, seen[entry.member]))
        seen[entry.member] = entry.line
        if index == table_class.count:
            raise Refusal(path, entry.line, "more calls than the %d that %s gives %s"
                          % (table_class.count, REGISTRATION_TABLE_FILE, description.full_name))
        if entry.result is not None and entry.result != "void":
            mapped = _check_type(description, entry, type_map, entry.result, "result")
            if mapped.kind == RECORD:
                raise Refusal(path, entry.line, "record %s cannot be a result: it crosses by ref or out only"
                              % entry.result)
        for parameter in entry.parameters:
            mapped = _check_type(description, entry, type_map, parameter.type_name, "parameter %s" % parameter.name)
            if mapped.kind in (VALUE, RECORD) and not parameter.passing:
                raise Refusal(path, entry.line, "value type %s of parameter %s crosses by ref or out"
                              % (parameter.type_name, parameter.name))
            if mapped.kind == REFERENCE and parameter.passing and parameter.type_name != STRING:
                raise Refusal(path, entry.line, "%s of parameter %s: ref and out are for value types, scalars and strings"
                              % (parameter.type_name, parameter.name))
        if entry.member == CONSTRUCTOR and is_struct:
            raise Refusal(path, entry.line, "a constructor call belongs to a class")
        accessor = entry.accessor
        if accessor is not None:
            _check_accessor(description, entry, accessor, accessors)


def _check_accessor(description, entry, accessor, accessors):
    path = description.path
    role, name = accessor
    if role == "get" and (entry.parameters or entry.result == "void"):
        raise Refusal(path, entry.line, "getter %s takes no parameters and has a result" % entry.member)
    if role == "set" and (len(entry.parameters) != 1 or entry.result != "void"):
        raise Refusal(path, entry.line, "setter %s takes one parameter and has no result" % entry.member)
    property_type = entry.result if role == "get" else entry.parameters[0].type_name
    other = accessors.get(name)
    if other is not None:
        other_entry, other_type = other
        if other_type != property_type or other_entry.is_static != entry.is_static \
                or other_entry.visibility != entry.visibility or other_entry.is_override != entry.is_override:
            raise Refusal(path, entry.line, "accessors of property %s differ (other at line %d)" % (name, other_entry.line))
    accessors[name] = (entry, property_type)


def check_implementation_files(table, implementation_files, implementation_path):
    for file in implementation_files:
        if file not in table.files:
            raise Refusal("%s/%s.cpp" % (implementation_path, file), 1,
                          "file %s is not in %s" % (file, REGISTRATION_TABLE_FILE))


# ---------------------------------------------------------------- writing

GENERATED_NOTE = "Generated by Tools/BindingGenerator/generate_bindings.py from %s: edit that, not this."


def native_type(type_map, type_name, passing=""):
    mapped = type_map.lookup(type_name)
    if passing:
        return "%s*" % mapped.native
    return mapped.native


def native_result(type_map, entry):
    if entry.result is None or entry.result == "void":
        return "void"
    return native_type(type_map, entry.result)


def native_parameters(type_map, description, entry):
    parameters = []
    if not entry.is_static:
        if description.kind == "struct":
            parameters.append("%s* self" % type_map.lookup(description.name).native)
        else:
            parameters.append("%s self" % type_map.lookup(RECEIVER).native)
    for parameter in entry.parameters:
        parameters.append("%s %s" % (native_type(type_map, parameter.type_name, parameter.passing), parameter.name))
    return ", ".join(parameters)


def implementation_name(description, entry):
    return "%s_%s" % (description.c_prefix(), entry.token)


def registered_name(description, entry):
    return "%s::%s" % (description.full_name, entry.member)


def _headers_of(type_map, descriptions):
    headers = set()
    for description in descriptions:
        names = []
        for entry in description.entries:
            if entry.result not in (None, "void"):
                names.append(entry.result)
            names.extend(p.type_name for p in entry.parameters)
            if not entry.is_static:
                names.append(description.name if description.kind == "struct" else RECEIVER)
        for name in names:
            header = type_map.lookup(name).header
            if header:
                headers.add(header)
    # System headers first, then the engine's, each sorted.
    return sorted(headers, key=lambda h: (h.startswith('"'), h))


def write_prototypes(type_map, descriptions, sources):
    lines = ["// " + GENERATED_NOTE % sources, "#pragma once"]
    for header in _headers_of(type_map, descriptions):
        lines.append("#include %s" % header)
    for description in descriptions:
        lines.append("")
        lines.append("// %s" % description.full_name)
        for entry in description.entries:
            lines.append('extern "C" %s %s(%s);' % (native_result(type_map, entry), implementation_name(description, entry),
                                                 native_parameters(type_map, description, entry)))
    return "\n".join(lines) + "\n"


METHOD_IMPL = "[MethodImpl(MethodImplOptions.InternalCall)]"


def _managed_parameters(entry):
    return ", ".join(("%s %s %s" % (p.passing, p.type_name, p.name)).strip() for p in entry.parameters)


def _modifiers(entry):
    words = [entry.visibility]
    if entry.is_static:
        words.append("static")
    if entry.is_override:
        words.append("override")
    words.append("extern")
    return " ".join(words)


def write_managed_part(description, source):
    indent = "        "
    body = []
    properties = {}
    for entry in description.entries:
        accessor = entry.accessor
        if accessor is not None:
            role, name = accessor
            if name in properties:
                properties[name]["roles"].append(role)
                continue
            property_type = entry.result if role == "get" else entry.parameters[0].type_name
            properties[name] = {"roles": [role], "position": len(body), "entry": entry, "type": property_type}
            body.append(None)
            continue
        if body:
            body.append("")
        body.append(indent + METHOD_IMPL)
        if entry.member == CONSTRUCTOR:
            body.append(indent + "%s extern %s(%s);" % (entry.visibility, description.name, _managed_parameters(entry)))
        else:
            body.append(indent + "%s %s %s(%s);" % (_modifiers(entry), entry.result, entry.member, _managed_parameters(entry)))
    for name, prop in properties.items():
        block = [] if prop["position"] == 0 else [""]
        block.append(indent + "%s %s %s" % (_modifiers(prop["entry"]), prop["type"], name))
        block.append(indent + "{")
        for role in ("get", "set"):
            if role in prop["roles"]:
                block.append(indent + "    %s %s;" % (METHOD_IMPL, role))
        block.append(indent + "}")
        body[prop["position"]] = "\n".join(block)
    usings = ["System", "System.Collections", "System.Runtime.CompilerServices"]
    if description.namespace != DEFAULT_NAMESPACE:
        usings.append(DEFAULT_NAMESPACE)
    lines = ["// " + GENERATED_NOTE % source]
    lines.extend("using %s;" % u for u in usings)
    lines.append("")
    lines.append("namespace %s" % description.namespace)
    lines.append("{")
    # Every class with internal calls is public API; the hand-written part may add sealed or a base.
    lines.append("    public partial %s %s" % (description.kind, description.name))
    lines.append("    {")
    lines.extend(body)
    lines.append("    }")
    lines.append("}")
    return "\n".join(lines) + "\n"


def _c_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def registration_order(table, descriptions):
    """(row, description, entry) in registration order: file by file, class by class, call by call."""
    by_name = {d.full_name: d for d in descriptions}
    for row in table.rows:
        for table_class in row.classes:
            description = by_name.get(table_class.full_name)
            if description is None:
                continue
            for entry in description.entries:
                yield row, description, entry


def write_registration(table, type_map, descriptions, implementation_files, sources):
    order = list(registration_order(table, descriptions))
    lines = ["// " + GENERATED_NOTE % sources,
             '#include "Runtime/ExportGenerated/RegisterInternalCalls.h"',
             ""]
    for file in sorted(implementation_files):
        lines.append('#include "%s/%s.generated.h"' % (IMPLEMENTATION_FOLDER, file))
    for header in sorted({t.header for t in type_map.value_types}):
        lines.append("#include %s" % header)
    lines.append('#include "Runtime/Mono/MonoUtility.h"')
    lines.append("")
    lines.append("namespace")
    lines.append("{")
    for _, description, entry in order:
        implementation = implementation_name(description, entry)
        lines.append("void Register_%s()" % implementation)
        lines.append("{")
        lines.append("    AddInternalCall(%s, reinterpret_cast<const void*>(&%s));"
                     % (_c_string(registered_name(description, entry)), implementation))
        lines.append("}")
    lines.append("")
    ordered_descriptions = []
    for row in table.rows:
        for table_class in row.classes:
            for description in descriptions:
                if description.full_name == table_class.full_name:
                    ordered_descriptions.append(description)
    for description in ordered_descriptions:
        members = ", ".join(_c_string(e.member) for e in description.entries)
        lines.append("const char* const kOrder_%s[] = { %s };" % (description.c_prefix(), members))
    lines.append("}")
    lines.append("")
    lines.append("void RegisterAllInternalCalls()")
    lines.append("{")
    for _, description, entry in order:
        lines.append("    Register_%s();" % implementation_name(description, entry))
    lines.append("    InstallBindingServices();")
    lines.append("}")
    lines.append("")
    lines.append("const InternalCallRegistration* GetInternalCallRegistrations(size_t& count)")
    lines.append("{")
    lines.append("    static const InternalCallRegistration kRegistrations[] = {")
    for row, description, entry in order:
        lines.append("        { %s, %s, reinterpret_cast<const void*>(&%s) },"
                     % (_c_string(row.file), _c_string(registered_name(description, entry)), implementation_name(description, entry)))
    lines.append("    };")
    lines.append("    count = sizeof(kRegistrations) / sizeof(kRegistrations[0]);")
    lines.append("    return kRegistrations;")
    lines.append("}")
    lines.append("")
    lines.append("const char* const* GetInternalCallFileOrder(size_t& count)")
    lines.append("{")
    lines.append("    static const char* const kFiles[] = { %s };" % ", ".join(_c_string(f) for f in table.files))
    lines.append("    count = sizeof(kFiles) / sizeof(kFiles[0]);")
    lines.append("    return kFiles;")
    lines.append("}")
    lines.append("")
    lines.append("const InternalCallClassOrder* GetInternalCallClassOrders(size_t& count)")
    lines.append("{")
    lines.append("    static const InternalCallClassOrder kOrders[] = {")
    for description in ordered_descriptions:
        lines.append("        { %s, kOrder_%s, %d }," % (_c_string(description.full_name), description.c_prefix(), len(description.entries)))
    lines.append("    };")
    lines.append("    count = sizeof(kOrders) / sizeof(kOrders[0]);")
    lines.append("    return kOrders;")
    lines.append("}")
    lines.append("")
    lines.append("const BoundValueType* GetBoundValueTypes(size_t& count)")
    lines.append("{")
    lines.append("    static const BoundValueType kValueTypes[] = {")
    for mapped in sorted(type_map.value_types, key=lambda t: t.managed):
        lines.append("        { %s, %s, sizeof(%s) }," % (_c_string(DEFAULT_NAMESPACE), _c_string(mapped.managed), mapped.native))
    lines.append("    };")
    lines.append("    count = sizeof(kValueTypes) / sizeof(kValueTypes[0]);")
    lines.append("    return kValueTypes;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def summary(table, descriptions):
    bound = sum(len(d.entries) for d in descriptions)
    complete = sorted(d.full_name for d in descriptions if len(d.entries) == table.classes[d.full_name].count)
    text = "Internal calls bound: %d of %d; classes complete: %d of %d" % (bound, table.total_calls, len(complete), table.total_classes)
    if complete:
        text += " (" + ", ".join(complete) + ")"
    return text


# ---------------------------------------------------------------- driver


class Bindings:
    """Everything the descriptions give, checked; the outputs by relative path."""

    def __init__(self, descriptions_dir, implementation_files, implementation_path=IMPLEMENTATION_FOLDER):
        self.table = read_registration_table(os.path.join(descriptions_dir, REGISTRATION_TABLE_FILE))
        self.type_map = read_type_map(os.path.join(descriptions_dir, TYPE_MAP_FILE))
        check_implementation_files(self.table, implementation_files, implementation_path)
        self.implementation_files = sorted(set(implementation_files))
        self.descriptions = []
        for name in sorted(os.listdir(descriptions_dir)):
            if not name.endswith(".txt") or name in (TYPE_MAP_FILE, REGISTRATION_TABLE_FILE):
                continue
            description = read_description(os.path.join(descriptions_dir, name))
            check_description(description, self.table, self.type_map, self.implementation_files)
            self.descriptions.append(description)
        self.descriptions_dir = descriptions_dir

    def outputs(self):
        sources = os.path.join(self.descriptions_dir, "*.txt")
        files = {}
        for description in self.descriptions:
            files["%s/%s.InternalCalls.cs" % (MANAGED_FOLDER, description.name)] = write_managed_part(description, description.path)
        for file in self.implementation_files:
            of_file = [d for row in self.table.rows if row.file == file for c in row.classes
                       for d in self.descriptions if d.full_name == c.full_name]
            files["%s/%s.generated.h" % (IMPLEMENTATION_FOLDER, file)] = write_prototypes(self.type_map, of_file, sources)
        files[REGISTRATION_SOURCE] = write_registration(self.table, self.type_map, self.descriptions,
                                                        self.implementation_files, sources)
        return files


def write_if_changed(path, text):
    """Leaves an unchanged file alone, so that only what changed is rebuilt."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)
    return True


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--descriptions", required=True, help="the folder of the descriptions and tables")
    parser.add_argument("--implementations", required=True,
                        help="the folder of the implementation files (one <File>.cpp per generated file)")
    parser.add_argument("--output", required=True, help="the folder the generated files go to")
    parser.add_argument("--stamp", help="a file touched after every successful run")
    args = parser.parse_args(argv)
    implementation_files = sorted(os.path.splitext(n)[0] for n in os.listdir(args.implementations) if n.endswith(".cpp"))
    try:
        bindings = Bindings(args.descriptions, implementation_files, args.implementations)
    except Refusal as refusal:
        print(str(refusal), file=sys.stderr)
        return 1
    for relative, text in bindings.outputs().items():
        write_if_changed(os.path.join(args.output, relative), text)
    print(summary(bindings.table, bindings.descriptions))
    if args.stamp:
        os.makedirs(os.path.dirname(os.path.abspath(args.stamp)), exist_ok=True)
        with open(args.stamp, "w", encoding="utf-8") as f:
            f.write("")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
