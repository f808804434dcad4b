"""The index.xml of a data carrier export, checked and read as an audit
program reads it.

`check_index` holds index.xml to the element structure of the description
standard for data handed to a German tax audit, as its published
description explains it (written from that description; no text of its DTD
is copied here): which children each element has, in which order, which
are required, which elements carry text and which stand empty. `read_tables`
then reads every data file with nothing but what index.xml says: file
name, character set, delimiters, text encapsulator, decimal and grouping
symbols, the columns in order with their types, accuracy and date format.
"""

import datetime
import re
import xml.etree.ElementTree as ElementTree
from decimal import Decimal

# Each element's children as a pattern over their names, each name followed
# by one blank.
_COLUMN = r"Name (Description )?(Numeric |AlphaNumeric |Date )(Map )*"
_CHILDREN = {
    "DataSet": r"Version (DataSupplier )?(Command )*(Media )+",
    "DataSupplier": r"Name Location Comment ",
    "Media": r"Name (Command )*(Table )+(Command )*",
    "Table": r"URL (Name )?(Description )?(Validity )?"
             r"(ANSI |Macintosh |OEM |UTF16 |UTF7 |UTF8 )?"
             r"(DecimalSymbol DigitGroupingSymbol )?(SkipNumBytes )?"
             r"(Range )?(Epoch )?(VariableLength |FixedLength )",
    "Validity": r"Range (Format )?",
    "Range": r"From (To |Length )?",
    "VariableLength": r"(ColumnDelimiter )?(RecordDelimiter )?"
                      r"(TextEncapsulator )?(VariablePrimaryKey )+"
                      r"(VariableColumn )*(ForeignKey )*",
    "VariablePrimaryKey": _COLUMN,
    "VariableColumn": _COLUMN,
    "Numeric": r"((ImpliedAccuracy |Accuracy ))?",
    "Date": r"Format ",
    "ForeignKey": r"(Name )+References ",
    "Map": r"(Description )?From To ",
}
# Elements of text alone, and those that stand empty.
_TEXT = {"Version", "Name", "Location", "Comment", "URL", "Description",
         "From", "To", "Length", "DecimalSymbol", "DigitGroupingSymbol",
         "SkipNumBytes", "Epoch", "ColumnDelimiter", "RecordDelimiter",
         "TextEncapsulator", "Accuracy", "ImpliedAccuracy", "Format",
         "References", "Command"}
_EMPTY = {"ANSI", "Macintosh", "OEM", "UTF16", "UTF7", "UTF8",
          "AlphaNumeric"}
_ENCODINGS = {"ANSI": "cp1252", "UTF8": "utf-8", "OEM": "cp437",
              "Macintosh": "mac_roman"}


def check_index(text):
    """Fails naming the element whose children or text break the
    structure; returns the parsed root."""
    head = text.split("\n", 2)
    assert head[0] == '<?xml version="1.0" encoding="UTF-8"?>', head[0]
    assert head[1] == '<!DOCTYPE DataSet SYSTEM "gdpdu-01-08-2002.dtd">', \
        head[1]
    root = ElementTree.fromstring(text.encode("utf-8"))
    assert root.tag == "DataSet", root.tag
    _check(root, "DataSet")
    return root


def _check(element, path):
    children = list(element)
    tag = element.tag
    if tag in _TEXT:
        assert not children, "%s holds elements" % path
        assert (element.text or "") != "", "%s is empty" % path
        return
    if tag in _EMPTY:
        assert not children and not (element.text or "").strip(), \
            "%s is not empty" % path
        return
    assert tag in _CHILDREN, "%s: no such element" % path
    assert not (element.text or "").strip(), "%s holds text" % path
    names = "".join(child.tag + " " for child in children)
    assert re.fullmatch(_CHILDREN[tag], names), \
        "%s: children %r out of order or missing" % (path, names)
    for child in children:
        _check(child, path + "/" + child.tag)


class Table:
    def __init__(self, element):
        self.file = element.findtext("URL")
        self.name = element.findtext("Name")
        encoding = next(e.tag for e in element if e.tag in _ENCODINGS) \
            if any(e.tag in _ENCODINGS for e in element) else "ANSI"
        self.encoding = _ENCODINGS[encoding]
        self.decimal = element.findtext("DecimalSymbol", ",")
        self.grouping = element.findtext("DigitGroupingSymbol", ".")
        layout = element.find("VariableLength")
        self.delimiter = layout.findtext("ColumnDelimiter", ";")
        self.record_end = layout.findtext("RecordDelimiter", "\r\n")
        self.encapsulator = layout.findtext("TextEncapsulator", '"')
        self.columns = []
        self.key = []
        for column in layout:
            if column.tag not in ("VariablePrimaryKey", "VariableColumn"):
                continue
            kind = next(c for c in column
                        if c.tag in ("Numeric", "AlphaNumeric", "Date"))
            name = column.findtext("Name")
            self.columns.append((name, kind.tag, kind))
            # check_index has seen that the key's columns come first.
            if column.tag == "VariablePrimaryKey":
                self.key.append(name)

    def _fields(self, record):
        """The fields of one record; an encapsulated field may hold the
        delimiter, and a doubled encapsulator inside stands for one."""
        out, at, quote = [], 0, self.encapsulator
        while True:
            if record.startswith(quote, at):
                value, at = "", at + len(quote)
                while True:
                    end = record.index(quote, at)
                    value += record[at:end]
                    at = end + len(quote)
                    if record.startswith(quote, at):
                        value += quote
                        at += len(quote)
                    else:
                        break
                out.append((value, True))
            else:
                end = record.find(self.delimiter, at)
                end = len(record) if end < 0 else end
                out.append((record[at:end], False))
                at = end
            if at == len(record):
                return out
            assert record.startswith(self.delimiter, at), record
            at += len(self.delimiter)

    def _value(self, text, quoted, column):
        name, kind, element = column
        if kind == "AlphaNumeric":
            return text
        assert not quoted, "%s: %r in quotes" % (name, text)
        if text == "":
            return None
        if kind == "Numeric":
            accuracy = int(element.findtext("Accuracy", "0"))
            number = text.replace(self.grouping, "")
            whole, _, places = number.partition(self.decimal)
            assert re.fullmatch(r"-?\d+", whole), (name, text)
            assert len(places) == accuracy and places.isdigit() == bool(
                places), "%s: %r has not %d decimals" % (name, text,
                                                         accuracy)
            return Decimal(whole + ("." + places if places else ""))
        form = element.findtext("Format")
        python = form.replace("DD", "%d").replace("MM", "%m").replace(
            "YYYY", "%Y")
        return datetime.datetime.strptime(text, python).date()

    def read(self, folder):
        """The records as dicts of column name to value: Decimal, date,
        str, or None for an empty number or date."""
        with open("%s/%s" % (folder, self.file), "rb") as f:
            data = f.read().decode(self.encoding)
        if not data:
            return []
        assert data.endswith(self.record_end), self.file
        records = []
        for record in data[:-len(self.record_end)].split(self.record_end):
            fields = self._fields(record)
            assert len(fields) == len(self.columns), (self.file, record)
            records.append({column[0]: self._value(text, quoted, column)
                            for (text, quoted), column in
                            zip(fields, self.columns)})
        keys = [tuple(r[k] for k in self.key) for r in records]
        assert len(set(keys)) == len(keys), "%s: a key twice" % self.file
        return records


def read_tables(folder):
    """Every table of the export in `folder`, by name: (Table, records)."""
    with open(folder + "/index.xml", encoding="utf-8") as f:
        root = check_index(f.read())
    tables = {}
    for element in root.iter("Table"):
        table = Table(element)
        tables[table.name] = (table, table.read(folder))
    return root, tables
