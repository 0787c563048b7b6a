#!/usr/bin/env python3
"""The floor check on small trees, one fault or one excuse each: scripts/floors must fail exactly where a
tree breaks the table, name the file and line, and pass what the table lists.

Usage: floors_cases.py ROOT   (ROOT is the repository holding scripts/floors)
"""
import os
import re
import subprocess
import sys
import tempfile

# low/'s face is every header of low/ a case writes, low/low.h first.
TABLE = """[floors]
0    low           {faces}
10   high          high/high.h
"""

# Two folders; low/ declares, and every case adds what it needs.
BASE = {
    'low/low.h': '#pragma once\n',
    'high/high.h': '#pragma once\n#include "low/low.h"\n',
}

SHAPE_H = """#pragma once
// void Shape_Commented();  a comment declares nothing
class Shape {
public:
    Shape();
    ~Shape();
    void Draw() const;
    int Area() const;
    bool operator==(const Shape& other) const;
    int Inline() const { return m_a; }
    virtual void Hook() = 0;
    int m_a{0};
    int m_b = 0;
};
struct Other {
    void Draw() const;
};
"""

# Each case: name, files (over BASE), extra table lines, arguments, whether the check passes, patterns the
# output must show, patterns it must not.
CASES = [
    ('a member declared low and defined high is named with its file and line', {
        'low/shape.h': SHAPE_H,
        'low/shape.cpp': '#include "low/shape.h"\nint Shape::Area() const { return 1; }\n'
                         'void Other::Draw() const {}\nShape::Shape() {}\nShape::~Shape() {}\n'
                         'bool Shape::operator==(const Shape&) const { return true; }\n',
        'high/shape_draw.cpp': '#include "low/shape.h"\nvoid Shape::Draw() const\n{\n}\n',
    }, '', [], False,
     [r'src/low/shape\.h:7: low/ \(floor 0\) declares Shape::Draw, defined in high/ \(floor 10\)',
      r'floors: 1 declarations above their floor \(0 listed exceptions, 0 not yet moved\)'],
     [r'Other::Draw', r'Shape::Area', r'Shape::Inline', r'Shape::Hook', r'Shape_Commented']),

    ('constructors with brace initialisers, destructors and operators are members like any other', {
        'low/shape.h': SHAPE_H,
        'low/shape.cpp': '#include "low/shape.h"\nint Shape::Area() const { return 1; }\n'
                         'void Shape::Draw() const {}\nvoid Other::Draw() const {}\n',
        'high/shape_life.cpp': '#include "low/shape.h"\n'
                               'Shape::Shape() : m_a{1}, m_b{2}\n{\n    if (m_a) { m_b = 3; }\n}\n'
                               'Shape::~Shape() {}\n'
                               'bool Shape::operator==(const Shape& o) const { return m_a == o.m_a; }\n',
        'low/frame.h': '#pragma once\nstruct Frame {\n    Frame() : m_w{1}, m_h{2} {}\nprivate:\n'
                       '    void Paint();\n    int m_w, m_h;\n};\n'
                       'static struct FrameStart {\n    FrameStart();\n} s_frameStart;\n',
        'high/frame.cpp': '#include "low/frame.h"\nvoid Frame::Paint() {}\nFrameStart::FrameStart() {}\n',
    }, '', [], False,
     [r'src/low/shape\.h:5: .*declares Shape::Shape, defined in high/',
      r'src/low/shape\.h:6: .*declares Shape::~Shape, defined in high/',
      r'src/low/shape\.h:9: .*declares Shape::operator==, defined in high/',
      r'src/low/frame\.h:5: .*declares Frame::Paint, defined in high/',
      r'src/low/frame\.h:9: .*declares FrameStart::FrameStart, defined in high/',
      r'floors: 5 declarations above their floor'],
     [r'Shape::Draw', r'Shape::Area']),

    ('overloads are told apart by their parameter types, names and defaults aside; a function of one '
     'declaration finds its definition where a type is spelled otherwise', {
        'low/calc.h': '#pragma once\nusing Count = int;\nint Calc_Sum(int a, int b = 0);\ndouble Calc_Sum(double a);\n'
                      'void Calc_Each(void (*visit)(int value), const char* name);\n'
                      'void Calc_Each(void (*visit)(int value, int extra), const char* name);\n'
                      'void Calc_Take(Count n);\n',
        'low/calc.cpp': '#include "low/calc.h"\nint Calc_Sum(int x, int y) { return x + y; }\n'
                        'void Calc_Each(void (*f)(int, int), const char*) {}\n',
        'high/calc_real.cpp': '#include "low/calc.h"\ndouble Calc_Sum(double) { return 0; }\n'
                              'void Calc_Each(void (*f)(int), const char*) {}\n'
                              'void Calc_Take(int n) {}\n',
    }, '', [], False,
     [r'src/low/calc\.h:4: .*declares Calc_Sum, defined in high/',
      r'src/low/calc\.h:5: .*declares Calc_Each, defined in high/',
      r'src/low/calc\.h:7: .*declares Calc_Take, defined in high/',
      r'floors: 3 declarations above their floor'],
     [r'calc\.h:3:', r'calc\.h:6:']),

    ('namespaces tell functions of one name apart', {
        'low/geo.h': '#pragma once\nnamespace geo {\nvoid Clear();\nvoid Fill();\n}\nvoid Clear();\n',
        'low/geo.cpp': '#include "low/geo.h"\nvoid geo::Clear() {}\nnamespace geo {\nvoid Fill() {}\n}\n',
        'high/clear.cpp': '#include "low/geo.h"\nvoid Clear() {}\nnamespace {\nvoid Fill() {}\n}\n'
                          'namespace geo { void Other() {} }\n',
    }, '', [], False,
     [r'src/low/geo\.h:6: .*declares Clear, defined in high/', r'floors: 1 declarations above their floor'],
     [r'geo::Clear', r'Fill']),

    ('a function a macro declares and a high header defines inline is found', {
        'low/builtins.h': '#pragma once\n#define LOW_BUILTIN(name) void name(int argc, int* args)\n'
                          'LOW_BUILTIN(F_LowCount);\nLOW_BUILTIN(F_LowKept);\nvoid Low_Helper();\n',
        'low/builtins.cpp': '#include "low/builtins.h"\nLOW_BUILTIN(F_LowKept) { (void)argc; }\n',
        'high/builtin_count.cpp': '#include "low/builtins.h"\n'
                                  '#define HIGH_ROWS(name, n) void F_Low##name(int, int*) { const char* s = "}"; }\n'
                                  'HIGH_ROWS(Count, 2)\n',
        'high/high.h': '#pragma once\n#include "low/low.h"\ninline void Low_Helper() {}\n',
    }, '', [], False,
     [r'src/low/builtins\.h:3: .*declares F_LowCount, defined in high/',
      r'src/low/builtins\.h:5: .*declares Low_Helper, defined in high/',
      r'floors: 2 declarations above their floor'],
     [r'F_LowKept']),

    ('C linkage, attributes and templates hide no declaration', {
        'low/api.h': '#pragma once\nextern "C" {\nint Api_Open(const char* name);\n}\n'
                     'extern "C" [[nodiscard]] int Api_Close(int handle);\n'
                     '[[nodiscard]] static inline int Api_Inline() { return 0; }\n'
                     'template <typename T>\nstruct Box {\n    T Get() const;\n'
                     '    template <typename U> void Put(U value);\n};\n',
        'high/high.h': '#pragma once\n#include "low/api.h"\n'
                       'template <typename T>\nT Box<T>::Get() const\n{\n    return T();\n}\n',
        'high/api.cpp': '#include "high/high.h"\nextern "C" int Api_Open(const char*) { return 0; }\n'
                        'int Api_Close(int) { return 0; }\n',
    }, '', [], False,
     [r'src/low/api\.h:3: .*declares Api_Open, defined in high/',
      r'src/low/api\.h:5: .*declares Api_Close, defined in high/',
      r'src/low/api\.h:9: .*declares Box::Get, defined in high/',
      r'floors: 3 declarations above their floor'],
     [r'Api_Inline', r'Box::Put']),

    ('trailing return types, exception specifications, constraints and parenthesised template arguments '
     'are read past', {
        'low/api.h': '#pragma once\n#include <functional>\nauto Api_Size() -> int;\n'
                     'void Api_Reset() noexcept(true);\nstd::function<void(int)> Api_Hook();\n'
                     'template <typename T>\nvoid Api_Take(T value) requires(sizeof(T) > 1);\n',
        'high/api.cpp': 'auto Api_Size() -> int { return 0; }\nvoid Api_Reset() noexcept(true) {}\n'
                        'std::function<void(int)> Api_Hook() { return {}; }\n'
                        'template <typename T>\nvoid Api_Take(T) requires(sizeof(T) > 1) {}\n',
    }, '', [], False,
     [r'src/low/api\.h:3: .*declares Api_Size, defined in high/',
      r'src/low/api\.h:4: .*declares Api_Reset, defined in high/',
      r'src/low/api\.h:5: .*declares Api_Hook, defined in high/',
      r'src/low/api\.h:7: .*declares Api_Take, defined in high/',
      r'floors: 4 declarations above their floor'], []),

    ('what is defined nowhere, file-local higher up or a compiled game entry is not the check\'s business', {
        'low/entries.h': '#pragma once\nvoid qsl_Game_Step();\nvoid Low_Nowhere();\nvoid Low_Private();\n'
                         'struct Api {\n    virtual ~Api() = default;\n    virtual int Run() = 0;\n};\n',
        'high/entries.cpp': '#include "low/entries.h"\nvoid qsl_Game_Step() {}\n'
                            'static void Low_Private() {}\n'
                            'const char* text = "void Low_Nowhere() {";\n',
    }, '', [], True,
     [r'floors: 0 declarations above their floor'], [r'declares']),

    ('a listed exception and a line not yet moved pass, each counted and listed by folder pair', {
        'low/shape.h': SHAPE_H,
        'low/shape.cpp': '#include "low/shape.h"\nint Shape::Area() const { return 1; }\n',
        'high/shape_draw.cpp': '#include "low/shape.h"\nvoid Shape::Draw() const {}\n'
                               'void Other::Draw() const {}\n',
    }, '[declared below]\nlow/shape.h  Other::Draw  the fixture\'s reason\n'
       '[declarations not yet moved]\nlow/shape.h  Shape::Draw\n', ['--declarations'], True,
     [r'floors: 2 declarations above their floor \(1 listed exceptions, 1 not yet moved\)',
      r'low/ \(floor 0\) declares, high/ \(floor 10\) defines: 2\n'
      r'  src/low/shape\.h:7: Shape::Draw \(not yet moved\), defined in high/shape_draw\.cpp\n'
      r'  src/low/shape\.h:16: Other::Draw \(declared below\), defined in high/shape_draw\.cpp'],
     [r'above its floor that is not']),

    ('a listed declaration that no longer stands above its floor fails: drop the line', {
        'low/shape.h': SHAPE_H,
        'low/shape.cpp': '#include "low/shape.h"\nvoid Shape::Draw() const {}\n',
    }, '[declarations not yet moved]\nlow/shape.h  Shape::Draw\nlow/gone.h   Gone\n'
       '[declared below]\nlow/shape.h  Other::Draw  defined nowhere now\n', [], False,
     [r'src/floors\.txt:\d+: "declarations not yet moved" lists low/shape\.h Shape::Draw, which is no longer '
      r'declared above its floor: drop the line',
      r'"declarations not yet moved" lists low/gone\.h Gone',
      r'"declared below" lists low/shape\.h Other::Draw'], []),

    ('a declaration listed both as an exception and as not yet moved fails: drop the debt line', {
        'low/shape.h': SHAPE_H,
        'low/shape.cpp': '#include "low/shape.h"\n',
        'high/shape_draw.cpp': '#include "low/shape.h"\nvoid Shape::Draw() const {}\n',
    }, '[declarations not yet moved]\nlow/shape.h  Shape::Draw\n'
       '[declared below]\nlow/shape.h  Shape::Draw  the fixture\'s reason\n', [], False,
     [r'src/floors\.txt:\d+: "declarations not yet moved" lists low/shape\.h Shape::Draw, a listed exception '
      r'already \(src/floors\.txt:\d+\): drop the line'], []),

    ('a floor inside another folder fails', {
        'low/inner/inner.h': '#pragma once\n',
    }, '[floors]\n5    low/inner     low/inner/inner.h\n', [], False,
     [r'src/floors\.txt:\d+: low/inner is a floor inside another folder'], []),

    ('a sub-folder of a floor is that floor\'s', {
        'low/parts/part.h': '#pragma once\nvoid Part_Make();\n',
        'low/parts/part.cpp': '#include "low/parts/part.h"\nvoid Part_Make() {}\n',
    }, '', [], True, [r'floors: 0 declarations above their floor'], [r'src/']),

    ('a face listed twice, a face that does not exist and a floor without its folder fail', {
        'low/second.h': '#pragma once\n',
    }, '[floors]\n3    middle        middle/middle.h\n                   low/low.h\n'
       '                   low/missing.h\n', [], False,
     [r'src/floors\.txt:5: low/low\.h is listed as a face twice \(first at src/floors\.txt:2\)',
      r'src/floors\.txt:6: the face header low/missing\.h does not exist',
      r'src/floors\.txt: middle has a floor but no folder src/middle'], [r'second\.h is listed']),

    ('a prefix defined in two folders is counted, and listed with its folders', {
        'low/calc.cpp': 'int Calc_Low() { return 0; }\nstatic int Calc_Hidden() { return 1; }\n'
                        'void F_Builtin() {}\nstruct Calc { void Calc_Member(); };\n'
                        'void Calc::Calc_Member() {}\n',
        'high/calc.cpp': 'int Calc_High() { return 0; }\nstatic int Other_Hidden() { return 1; }\n'
                         'void F_Builtin2() {}\nvoid GV_Get2() {}\nvoid SV_Set2() {}\n',
        'low/variables.cpp': 'void GV_Get() {}\nvoid SV_Set() {}\n',
        'low/other.cpp': 'int Other_Low() { return 0; }\n',
    }, '', ['--prefixes'], True,
     [r'floors: 2 free-function prefixes span more than one folder \(1 counting only the functions other '
      r'files can call\)',
      r'Calc_: 3 in 2 folders: low/ 2, high/ 1', r'low/: Calc_Hidden\* Calc_Low\n',
      r'Other_: 2 in 2 folders'],
     [r'\bF_:', r'\bGV_:', r'\bSV_:', r'Calc_Member']),
]


def write_tree(root, files, table_lines):
    tree = dict(BASE)
    tree.update(files)
    for path, text in tree.items():
        full = os.path.join(root, 'src', path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)
    # extra [floors] lines join the table's own section; other sections follow it
    faces = ['low/low.h'] + sorted(p for p in tree if p.startswith('low/') and p.endswith('.h') and p != 'low/low.h')
    table = TABLE.format(faces=' '.join(faces))
    if table_lines.startswith('[floors]\n'):
        table += table_lines[len('[floors]\n'):]
    else:
        table += table_lines
    with open(os.path.join(root, 'src', 'floors.txt'), 'w', encoding='utf-8') as f:
        f.write(table)


def main():
    root = sys.argv[1]
    check = os.path.join(root, 'scripts', 'floors')
    failures = []
    for name, files, table_lines, arguments, passes, shown, hidden in CASES:
        with tempfile.TemporaryDirectory() as tree:
            write_tree(tree, files, table_lines)
            run = subprocess.run([sys.executable, check, *arguments, tree], capture_output=True, text=True,
                                 timeout=60)
        output = run.stdout + run.stderr
        wrong = []
        if (run.returncode == 0) != passes:
            wrong.append(f'exit status {run.returncode}, expected {"0" if passes else "1"}')
        wrong += [f'lacks /{p}/' for p in shown if not re.search(p, output)]
        wrong += [f'shows /{p}/' for p in hidden if re.search(p, output)]
        if wrong:
            failures.append(f'{name}:\n  ' + '\n  '.join(wrong) + '\n  output:\n    '
                            + output.replace('\n', '\n    '))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
