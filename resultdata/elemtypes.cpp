// KODTAB: element type and beam section definitions from constant tables.
#include "resultdata/elemtypes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "base/message.h"
#include "base/registry.h"
#include "base/text.h"

namespace brx {
namespace {

// One line or side: its local node numbers (pattern node numbers for the
// general solids).
struct NodeList {
    // Number of entries of v in use; the rest are zero. It is 0 for the empty lists of types 41 to
    // 44.
    int n;
    std::array<int, kMaxListNodes> v;
};

// One row per slot. Slots 1 to 70 equal the type code, and the last slot serves all general
// solids. The list fields point into kLineList and kSideList by a first entry counted from 1 and a
// length.
struct ElementType {
    std::string_view name;   // "*UNDEFINED" for a type without a name
    std::string_view cls;    // 4 characters when defined
    // -1 for type 70, which is a valid answer and not an error mark.
    int dim;
    int family;
    int nodes;               // -1 variable, -2 general solid rule
    // The count that ELTNLN reports, kept apart from line_count: types 41 to 44 have 0 here but
    // own one empty list.
    int nlin;
    // The count that ELTNSD reports. It may exceed side_count: type 24 reports 3 sides but stores
    // a single list, which serves them all.
    int nsid;
    // A row may carry a name and still be undefined, as slots 53 and 54 do. ELTCHK goes by this
    // flag and not by the name.
    bool defined;
    std::string_view kinds;  // per local node: '0' corner, '1' mid-side or face node
    int line_first;          // first entry (from 1) in kLineList, 0 when the type has no line lists
    int line_count;
    int side_first;          // first entry (from 1) in kSideList, 0 when the type has no side lists
    int side_count;
    bool shared_side;        // every side number gives the first side list
};

// Every line and side list of all types, in slot order.
constexpr int kLineEntries = 240;
// Must be changed together with the list below when a side list is added or removed;
// tables_consistent compares it with the sum of the side_count fields.
constexpr int kSideEntries = 76;

// The line lists and side lists of all types, numbered from 1.
constexpr std::array<NodeList, kLineEntries> kLineList = {{
    {2, {2, 3}},  // 1
    {2, {1, 3}},  // 2
    {2, {1, 2}},  // 3
    {3, {2, 5, 3}},  // 4
    {3, {1, 6, 3}},  // 5
    {3, {1, 4, 2}},  // 6
    {3, {2, 6, 3}},  // 7
    {2, {5, 7}},  // 8
    {3, {1, 8, 4}},  // 9
    {3, {1, 5, 2}},  // 10
    {2, {8, 6}},  // 11
    {3, {4, 7, 3}},  // 12
    {2, {1, 2}},  // 13
    {2, {2, 3}},  // 14
    {2, {3, 4}},  // 15
    {2, {4, 1}},  // 16
    {2, {1, 2}},  // 17
    {2, {1, 2}},  // 18
    {2, {1, 2}},  // 19
    {2, {1, 2}},  // 20
    {3, {1, 2, 3}},  // 21
    {3, {3, 4, 5}},  // 22
    {3, {5, 6, 7}},  // 23
    {3, {7, 8, 1}},  // 24
    {3, {1, 9, 13}},  // 25
    {3, {3, 10, 15}},  // 26
    {3, {5, 11, 17}},  // 27
    {3, {7, 12, 19}},  // 28
    {3, {13, 14, 15}},  // 29
    {3, {15, 16, 17}},  // 30
    {3, {17, 18, 19}},  // 31
    {3, {19, 20, 13}},  // 32
    {2, {8, 4}},  // 33
    {2, {6, 2}},  // 34
    {2, {9, 10}},  // 35
    {2, {2, 14}},  // 36
    {2, {10, 11}},  // 37
    {2, {4, 16}},  // 38
    {2, {11, 12}},  // 39
    {2, {6, 18}},  // 40
    {2, {12, 9}},  // 41
    {2, {8, 20}},  // 42
    {2, {20, 16}},  // 43
    {2, {14, 18}},  // 44
    {2, {1, 2}},  // 45
    {2, {2, 3}},  // 46
    {2, {3, 4}},  // 47
    {2, {4, 1}},  // 48
    {2, {1, 5}},  // 49
    {2, {2, 6}},  // 50
    {2, {3, 7}},  // 51
    {2, {4, 8}},  // 52
    {2, {5, 6}},  // 53
    {2, {6, 7}},  // 54
    {2, {7, 8}},  // 55
    {2, {8, 5}},  // 56
    {3, {1, 2, 3}},  // 57
    {2, {1, 2}},  // 58
    {2, {2, 3}},  // 59
    {2, {3, 4}},  // 60
    {2, {4, 1}},  // 61
    {2, {2, 3}},  // 62
    {2, {1, 3}},  // 63
    {2, {1, 2}},  // 64
    {3, {2, 5, 3}},  // 65
    {3, {1, 6, 3}},  // 66
    {3, {1, 4, 2}},  // 67
    {3, {2, 5, 3}},  // 68
    {3, {1, 6, 3}},  // 69
    {3, {1, 4, 2}},  // 70
    {3, {3, 4, 5}},  // 71
    {2, {2, 6}},  // 72
    {3, {1, 8, 7}},  // 73
    {3, {7, 6, 5}},  // 74
    {2, {8, 4}},  // 75
    {3, {1, 2, 3}},  // 76
    {3, {3, 4, 5}},  // 77
    {2, {2, 6}},  // 78
    {3, {1, 8, 7}},  // 79
    {3, {7, 6, 5}},  // 80
    {2, {8, 4}},  // 81
    {3, {1, 2, 3}},  // 82
    {3, {1, 2, 3}},  // 83
    {3, {3, 4, 5}},  // 84
    {3, {5, 6, 1}},  // 85
    {3, {1, 7, 10}},  // 86
    {3, {3, 8, 12}},  // 87
    {3, {5, 9, 14}},  // 88
    {3, {10, 11, 12}},  // 89
    {3, {12, 13, 14}},  // 90
    {3, {14, 15, 10}},  // 91
    {2, {7, 8}},  // 92
    {2, {2, 11}},  // 93
    {2, {8, 9}},  // 94
    {2, {4, 13}},  // 95
    {2, {9, 7}},  // 96
    {2, {6, 15}},  // 97
    {3, {1, 2, 3}},  // 98
    {3, {3, 4, 5}},  // 99
    {3, {5, 6, 1}},  // 100
    {3, {1, 7, 10}},  // 101
    {3, {3, 8, 10}},  // 102
    {3, {4, 9, 10}},  // 103
    {2, {1, 2}},  // 104
    {2, {2, 3}},  // 105
    {2, {3, 1}},  // 106
    {2, {1, 4}},  // 107
    {2, {2, 5}},  // 108
    {2, {3, 6}},  // 109
    {2, {4, 5}},  // 110
    {2, {5, 6}},  // 111
    {2, {6, 4}},  // 112
    {2, {1, 2}},  // 113
    {2, {2, 3}},  // 114
    {2, {3, 1}},  // 115
    {2, {1, 4}},  // 116
    {2, {2, 4}},  // 117
    {2, {3, 4}},  // 118
    {3, {2, 5, 3}},  // 119
    {3, {1, 6, 3}},  // 120
    {3, {1, 4, 2}},  // 121
    {3, {3, 4, 5}},  // 122
    {2, {2, 6}},  // 123
    {3, {1, 8, 7}},  // 124
    {3, {7, 6, 5}},  // 125
    {2, {8, 4}},  // 126
    {3, {1, 2, 3}},  // 127
    {3, {1, 2, 9}},  // 128
    {3, {9, 3, 4}},  // 129
    {3, {4, 5, 6}},  // 130
    {3, {6, 7, 1}},  // 131
    {3, {1, 8, 12}},  // 132
    {3, {9, 9, 9}},  // 133
    {3, {4, 10, 15}},  // 134
    {3, {6, 11, 17}},  // 135
    {3, {12, 13, 9}},  // 136
    {3, {9, 14, 15}},  // 137
    {3, {15, 16, 17}},  // 138
    {3, {17, 18, 12}},  // 139
    {2, {7, 3}},  // 140
    {2, {5, 2}},  // 141
    {2, {8, 9}},  // 142
    {2, {2, 13}},  // 143
    {2, {9, 7}},  // 144
    {2, {3, 14}},  // 145
    {2, {10, 11}},  // 146
    {2, {5, 16}},  // 147
    {2, {11, 8}},  // 148
    {2, {7, 18}},  // 149
    {2, {18, 14}},  // 150
    {2, {13, 16}},  // 151
    {3, {1, 2, 7}},  // 152
    {3, {7, 8, 9}},  // 153
    {3, {9, 3, 4}},  // 154
    {3, {4, 5, 1}},  // 155
    {3, {1, 6, 11}},  // 156
    {3, {7, 7, 7}},  // 157
    {3, {9, 9, 9}},  // 158
    {3, {4, 10, 14}},  // 159
    {3, {11, 12, 7}},  // 160
    {3, {7, 8, 9}},  // 161
    {3, {9, 13, 14}},  // 162
    {3, {14, 15, 11}},  // 163
    {2, {5, 8}},  // 164
    {2, {3, 2}},  // 165
    {2, {6, 7}},  // 166
    {2, {2, 12}},  // 167
    {2, {7, 9}},  // 168
    {2, {8, 8}},  // 169
    {2, {9, 10}},  // 170
    {2, {3, 13}},  // 171
    {2, {10, 6}},  // 172
    {2, {5, 15}},  // 173
    {2, {15, 8}},  // 174
    {2, {12, 13}},  // 175
    {3, {1, 2, 5}},  // 176
    {3, {5, 6, 7}},  // 177
    {3, {7, 8, 9}},  // 178
    {3, {9, 3, 1}},  // 179
    {3, {1, 4, 10}},  // 180
    {3, {5, 5, 5}},  // 181
    {3, {7, 7, 7}},  // 182
    {3, {9, 9, 9}},  // 183
    {3, {10, 11, 5}},  // 184
    {3, {5, 6, 7}},  // 185
    {3, {7, 8, 9}},  // 186
    {3, {9, 12, 10}},  // 187
    {2, {3, 6}},  // 188
    {2, {8, 2}},  // 189
    {2, {4, 5}},  // 190
    {2, {2, 11}},  // 191
    {2, {5, 7}},  // 192
    {2, {6, 6}},  // 193
    {2, {7, 9}},  // 194
    {2, {8, 8}},  // 195
    {2, {9, 4}},  // 196
    {2, {3, 12}},  // 197
    {2, {12, 6}},  // 198
    {2, {11, 8}},  // 199
    {0, {}},  // 200
    {0, {}},  // 201
    {0, {}},  // 202
    {0, {}},  // 203
    {2, {2, 3}},  // 204
    {2, {1, 3}},  // 205
    {2, {1, 2}},  // 206
    {2, {1, 2}},  // 207
    {2, {2, 3}},  // 208
    {2, {3, 4}},  // 209
    {2, {4, 1}},  // 210
    {3, {3, 4, 5}},  // 211
    {3, {2, 9, 6}},  // 212
    {3, {1, 8, 7}},  // 213
    {3, {7, 6, 5}},  // 214
    {3, {8, 9, 4}},  // 215
    {3, {1, 2, 3}},  // 216
    {3, {1, 2, 3}},  // 217
    {3, {3, 4, 5}},  // 218
    {3, {5, 6, 7}},  // 219
    {3, {7, 8, 1}},  // 220
    {3, {1, 9, 13}},  // 221
    {3, {3, 10, 15}},  // 222
    {3, {5, 11, 17}},  // 223
    {3, {7, 12, 19}},  // 224
    {3, {13, 14, 15}},  // 225
    {3, {15, 16, 17}},  // 226
    {3, {17, 18, 19}},  // 227
    {3, {19, 20, 13}},  // 228
    {3, {8, 25, 4}},  // 229
    {3, {6, 25, 2}},  // 230
    {3, {9, 23, 10}},  // 231
    {3, {2, 23, 14}},  // 232
    {3, {10, 22, 11}},  // 233
    {3, {4, 22, 16}},  // 234
    {3, {11, 24, 12}},  // 235
    {3, {6, 24, 18}},  // 236
    {3, {12, 21, 9}},  // 237
    {3, {8, 21, 20}},  // 238
    {3, {20, 26, 16}},  // 239
    {3, {14, 26, 18}},  // 240
}};
// Entries follow the slot order of kElementTypes without gaps. Some lists of types 36 to 38 repeat
// a node and still have eight entries, as list 44 with node 9 three times, so a reader must not
// take the nodes of a side as distinct. Lists 71 to 76 use pattern node numbers, which ELTCPN
// turns into local ones.
constexpr std::array<NodeList, kSideEntries> kSideList = {{
    {3, {1, 2, 3}},  // 1
    {6, {1, 2, 3, 4, 5, 6}},  // 2
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},  // 3
    {4, {1, 2, 3, 4}},  // 4
    {8, {7, 8, 1, 9, 13, 20, 19, 12}},  // 5
    {8, {5, 11, 17, 16, 15, 10, 3, 4}},  // 6
    {8, {1, 2, 3, 10, 15, 14, 13, 9}},  // 7
    {8, {7, 12, 19, 18, 17, 11, 5, 6}},  // 8
    {8, {7, 6, 5, 4, 3, 2, 1, 8}},  // 9
    {8, {19, 20, 13, 14, 15, 16, 17, 18}},  // 10
    {4, {5, 6, 7, 8}},  // 11
    {4, {1, 2, 6, 5}},  // 12
    {4, {2, 3, 7, 6}},  // 13
    {4, {3, 4, 8, 7}},  // 14
    {4, {4, 1, 5, 8}},  // 15
    {4, {1, 4, 3, 2}},  // 16
    {4, {1, 2, 3, 4}},  // 17
    {3, {1, 2, 3}},  // 18
    {6, {1, 2, 3, 4, 5, 6}},  // 19
    {6, {1, 2, 3, 4, 5, 6}},  // 20
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},  // 21
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},  // 22
    {8, {3, 4, 5, 9, 14, 13, 12, 8}},  // 23
    {8, {5, 6, 1, 7, 10, 15, 14, 9}},  // 24
    {8, {1, 2, 3, 8, 12, 11, 10, 7}},  // 25
    {6, {1, 2, 3, 4, 5, 6}},  // 26
    {6, {14, 13, 12, 11, 10, 15}},  // 27
    {6, {3, 4, 5, 9, 10, 8}},  // 28
    {6, {5, 6, 1, 7, 10, 9}},  // 29
    {6, {1, 2, 3, 8, 10, 7}},  // 30
    {6, {1, 6, 5, 4, 3, 2}},  // 31
    {4, {2, 3, 6, 5}},  // 32
    {4, {3, 1, 4, 6}},  // 33
    {4, {1, 2, 5, 4}},  // 34
    {3, {1, 2, 3}},  // 35
    {3, {6, 5, 4}},  // 36
    {3, {3, 2, 4}},  // 37
    {3, {1, 3, 4}},  // 38
    {3, {2, 1, 4}},  // 39
    {3, {1, 2, 3}},  // 40
    {6, {1, 2, 3, 4, 5, 6}},  // 41
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},  // 42
    {8, {6, 7, 1, 8, 12, 18, 17, 11}},  // 43
    {8, {4, 10, 15, 14, 9, 9, 9, 3}},  // 44
    {8, {1, 2, 9, 9, 9, 13, 12, 8}},  // 45
    {8, {6, 11, 17, 16, 15, 10, 4, 5}},  // 46
    {8, {6, 5, 4, 3, 9, 2, 1, 7}},  // 47
    {8, {17, 18, 12, 13, 9, 14, 15, 16}},  // 48
    {8, {4, 5, 1, 6, 11, 15, 14, 10}},  // 49
    {8, {9, 9, 9, 8, 7, 7, 7, 8}},  // 50
    {8, {1, 2, 7, 7, 7, 12, 11, 6}},  // 51
    {8, {4, 10, 14, 13, 9, 9, 9, 3}},  // 52
    {8, {4, 3, 9, 8, 7, 2, 1, 5}},  // 53
    {8, {14, 15, 11, 12, 7, 8, 9, 13}},  // 54
    {8, {9, 3, 1, 4, 10, 12, 9, 9}},  // 55
    {8, {7, 7, 7, 6, 5, 5, 5, 6}},  // 56
    {8, {1, 2, 5, 5, 5, 11, 10, 4}},  // 57
    {8, {9, 9, 9, 8, 7, 7, 7, 8}},  // 58
    {8, {9, 8, 7, 6, 5, 2, 1, 3}},  // 59
    {8, {9, 12, 10, 11, 5, 6, 7, 8}},  // 60
    {0, {}},  // 61
    {4, {1, 2, 3, 4}},  // 62
    {4, {5, 6, 7, 8}},  // 63
    {8, {1, 2, 3, 4, 5, 6, 7, 8}},  // 64
    {8, {9, 10, 11, 12, 13, 14, 15, 16}},  // 65
    {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // 66
    {9, {10, 11, 12, 13, 14, 15, 16, 17, 18}},  // 67
    {3, {1, 2, 3}},  // 68
    {4, {1, 2, 3, 4}},  // 69
    {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // 70
    {9, {7, 8, 1, 9, 13, 20, 19, 12, 21}},  // 71
    {9, {5, 11, 17, 16, 15, 10, 3, 4, 22}},  // 72
    {9, {1, 2, 3, 10, 15, 14, 13, 9, 23}},  // 73
    {9, {7, 12, 19, 18, 17, 11, 5, 6, 24}},  // 74
    {9, {7, 6, 5, 4, 3, 2, 1, 8, 25}},  // 75
    {9, {19, 20, 13, 14, 15, 16, 17, 18, 26}},  // 76
}};
// The position of a row is its meaning: row s describes slot s, so a row cannot be inserted or
// moved without changing type codes. A type that gains a list shifts the first entries of all
// later types that have lists.
constexpr std::array<ElementType, kElementSlots> kElementTypes = {{
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 1
    {"*UNDEFINED", "BEPS", 1, 0, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 2
    {"MEMBRANE-3NODES", "CSTA", 2, 1, 3, 3, 1, true, "000", 1, 3, 1, 1, false},  // 3
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 4
    {"*UNDEFINED", "RPBQ", 2, 0, 4, 0, 0, true, "0000", 0, 0, 0, 0, false},  // 5
    {"MEMBRANE-6NODES", "ILST", 2, 1, 6, 3, 1, true, "000111", 4, 3, 2, 1, false},  // 6
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 7
    {"MEMBRANE-8NODES", "IQQE", 2, 1, 8, 6, 1, true, "00001111", 7, 6, 3, 1, false},  // 8
    {"MEMBRANE-4NODES", "LQUA", 2, 1, 4, 4, 1, true, "0000", 13, 4, 4, 1, false},  // 9
    {"TRUSS-2NODES", "TESS", 1, 8, 2, 1, 0, true, "00", 17, 1, 0, 0, false},  // 10
    {"MASS-1NODE", "GMAS", 0, 10, 1, 0, 0, true, "0", 0, 0, 0, 0, false},  // 11
    {"MASS-2NODES", "GLMA", 1, 10, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 12
    {"DAMPER-2NODES", "GLDA", 1, 12, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 13
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 14
    {"BEAM-2NODES", "BEAS", 1, 9, 2, 1, 0, true, "00", 18, 1, 0, 0, false},  // 15
    {"AXIAL-SPRING-2NODES", "AXIS", 1, 0, 2, 1, 0, true, "00", 19, 1, 0, 0, false},  // 16
    {"AXIAL-DAMPER-2NODES", "AXDA", 1, 0, 2, 1, 0, true, "00", 20, 1, 0, 0, false},  // 17
    {"SPRING-TO-GROUND", "GSPR", 0, 11, 1, 0, 0, true, "0", 0, 0, 0, 0, false},  // 18
    {"DAMPER-TO-GROUND", "GDAM", 0, 12, 1, 0, 0, true, "0", 0, 0, 0, 0, false},  // 19
    {"SOLID-20NODES", "IHEX", 3, 5, 20, 24, 6, true, "01010101111101010101", 21, 24, 5, 6, false},  // 20
    {"SOLID-8NODES", "LHEX", 3, 5, 8, 12, 6, true, "00000000", 45, 12, 11, 6, false},  // 21
    {"*UNDEFINED", "  22", 3, 0, 0, 0, 0, true, "", 0, 0, 0, 0, false},  // 22
    {"BEAM-3NODES", "SECB", 1, 9, 3, 1, 0, true, "010", 57, 1, 0, 0, false},  // 23
    {"SHELL-4NODES", "FQUS", 2, 2, 4, 4, 3, true, "0000", 58, 4, 17, 1, true},  // 24
    {"SHELL-3NODES", "FTRS", 2, 2, 3, 3, 3, true, "000", 62, 3, 18, 1, true},  // 25
    {"SHELL-6NODES", "SCTS", 2, 2, 6, 3, 3, true, "000111", 65, 3, 19, 1, true},  // 26
    {"SANDWICH-6NODES", "MCTS", 2, 3, 6, 3, 3, true, "000111", 68, 3, 20, 1, true},  // 27
    {"SHELL-8NODES", "SCQS", 2, 2, 8, 6, 3, true, "01010101", 71, 6, 21, 1, true},  // 28
    {"SANDWICH-8NODES", "MCQS", 2, 3, 8, 6, 3, true, "01010101", 77, 6, 22, 1, true},  // 29
    {"SOLID-15NODES", "IPRI", 3, 5, 15, 15, 5, true, "010101111010101", 83, 15, 23, 5, false},  // 30
    {"SOLID-10NODES", "ITET", 3, 5, 10, 6, 4, true, "0101011110", 98, 6, 28, 4, false},  // 31
    {"SOLID-6NODES", "TPRI", 3, 5, 6, 9, 5, true, "000000", 104, 9, 32, 5, false},  // 32
    {"SOLID-4NODES", "TETR", 3, 5, 4, 6, 4, true, "0000", 113, 6, 37, 4, false},  // 33
    {"COMPOSITE-6NODES", "LCTS", 2, 13, 6, 3, 3, true, "000111", 119, 3, 41, 1, true},  // 34
    {"COMPOSITE-8NODES", "LCQS", 2, 13, 8, 6, 3, true, "01010101", 122, 6, 42, 1, true},  // 35
    {"TRANSITION-18NODES", "TRS1", 3, 4, 18, 24, 6, true, "011010110110110101", 128, 24, 43, 6, false},  // 36
    {"TRANSITION-15NODES", "TRS2", 3, 4, 15, 24, 6, true, "011011010101101", 152, 24, 49, 6, false},  // 37
    {"TRANSITION-12NODES", "TRS3", 3, 4, 12, 24, 6, true, "011101010011", 176, 24, 55, 6, false},  // 38
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 39
    {"SPRING-2NODES", "GLSH", 1, 11, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 40
    {"AXISYMMETRIC-3NODES", "AXCS", 2, 7, 3, 0, 0, true, "000", 200, 1, 61, 1, false},  // 41
    {"AXISYMMETRIC-4NODES", "AXLQ", 2, 7, 4, 0, 0, true, "0000", 201, 1, 0, 0, false},  // 42
    {"AXISYMMETRIC-6NODES", "AXLS", 2, 7, 6, 0, 0, true, "000111", 202, 1, 0, 0, false},  // 43
    {"AXISYMMETRIC-8NODES", "AXQQ", 2, 7, 8, 0, 0, true, "00001111", 203, 1, 0, 0, false},  // 44
    {"PILE-SOIL-1NODE", "PILS", 1, 0, 1, 0, 0, true, "0", 0, 0, 0, 0, false},  // 45
    {"*UNDEFINED", "PCAB", 1, 0, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 46
    {"*UNDEFINED", "PSPR", 1, 0, 1, 0, 0, true, "0", 0, 0, 0, 0, false},  // 47
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 48
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 49
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 50
    {"CONTACT-1+1NODE", "CTPL", 1, 0, 2, 0, 0, true, "00", 0, 0, 0, 0, false},  // 51
    {"CONTACT-2+2NODES", "CTLL", 1, 0, 4, 0, 0, true, "0000", 0, 0, 0, 0, false},  // 52
    {"AXISYMMETRIC-CONTACT-2+2NODES", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 53
    {"CONTACT-3+3NODES", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 54
    {"AXISYMMETRIC-CONTACT-3+3NODES", "CTAQ", 1, 6, 6, 0, 0, true, "000000", 0, 0, 0, 0, false},  // 55
    {"CONTACT-4+4NODES", "CTLQ", 2, 6, 8, 0, 2, true, "00000000", 0, 0, 62, 2, false},  // 56
    {"CONTACT-8+8NODES", "CTCQ", 2, 6, 16, 0, 2, true, "0000111100001111", 0, 0, 64, 2, false},  // 57
    {"CONTACT-9+9NODES", "CTMQ", 2, 6, 18, 0, 2, true, "000011110000111111", 0, 0, 66, 2, false},  // 58
    {"SHELL-DRILLING-3NODES", "FTAS", 2, 2, 3, 3, 3, true, "000", 204, 3, 68, 1, true},  // 59
    {"SHELL-DRILLING-4NODES", "FQAS", 2, 2, 4, 4, 3, true, "0000", 207, 4, 69, 1, true},  // 60
    {"SHELL-9NODES", "HCQS", 2, 2, 9, 6, 3, true, "010101011", 211, 6, 70, 1, true},  // 61
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 62
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 63
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 64
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 65
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 66
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 67
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 68
    {"*UNDEFINED", "", 0, 0, 0, 0, 0, false, "", 0, 0, 0, 0, false},  // 69
    {"GENERAL-MATRIX-ELEMENT", "MATR", -1, 14, -1, 0, 0, true, "", 0, 0, 0, 0, false},  // 70
    {"SOLID-21-T0-27-NODES", "GHEX", 3, 5, -2, 24, 6, true, "010101011111010101011111111", 217, 24, 71, 6, false},  // 100-163
}};

// The slot shared by codes 100 to 163. Its node count depends on the code, so functions that deal
// with nodes treat it separately.
constexpr int kGeneralSolidSlot = 71;
// The 21 nodes found in each general solid plus 6 optional ones, numbered 22 to 27, whose presence
// is given by the six bits of code minus kGeneralSolidFirst.
constexpr int kPatternNodes = 27;
constexpr int kFixedSolidNodes = 21;

// The beam section records: value count, kind codes, second codes.
struct SectionLayout {
    std::string_view name;
    // Number of leading entries in use in both arrays; the positions after it are zero filler.
    int n;
    std::array<int, kMaxSectionValues> kinds;
    // Runs parallel to kinds. Empty braces in a row mean that all its second codes are 0.
    std::array<int, kMaxSectionValues> codes2;
};

// Searched by name in SCTPCL, so the order of the rows is free. In GBARM, for example, 7 values
// are described and the third has kind 1 with second code 2.
constexpr std::array<SectionLayout, kBeamSectionRecords> kBeamSections = {{
    {"GBARM", 7, {1, 1, 1, 3, 3, 4, 4}, {0, 0, 2, 0, 0, 0, 0}},
    {"GBEAMG", 15, {0, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}, {}},
    {"GBOX", 9, {1, 1, 1, 1, 1, 3, 3, 4, 4}, {0, 0, 0, 3, 1, 0, 0, 0, 0}},
    {"GCHAN", 10, {1, 1, 1, 1, 3, 3, 0, 2, 4, 4}, {}},
    {"GCHANR", 11, {1, 1, 1, 1, 3, 3, 0, 2, 1, 4, 4}, {}},
    {"GDOBO", 9, {1, 1, 1, 1, 1, 3, 3, 4, 4}, {}},
    {"GIORH", 11, {1, 1, 1, 1, 1, 1, 3, 3, 4, 4, 4}, {0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0}},
    {"GIORHR", 13, {1, 1, 1, 1, 1, 1, 3, 3, 1, 1, 4, 4, 4}, {0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0}},
    {"GLSEC", 9, {1, 1, 1, 1, 3, 3, 2, 4, 4}, {}},
    {"GLSECR", 10, {1, 1, 1, 1, 3, 3, 2, 1, 4, 4}, {}},
    {"GPIPE", 7, {1, 1, 5, 3, 3, 4, 4}, {}},
    {"GTONP", 11, {1, 1, 1, 1, 1, 1, 3, 3, 4, 4, 4}, {}},
    {"GUSYI", 13, {1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 4, 4, 4}, {0, 0, 0, 0, 0, 3, 4, 5, 0, 0, 0, 0, 0}},
}};

// The tables hold together: every slot's entries lie inside the shared
// lists, and every list names only nodes of its type.
constexpr bool tables_consistent() {
    // Running totals of the list entries claimed so far; the next type with lists must start at
    // the total plus one.
    int lines = 0;
    int sides = 0;
    for (int s = 1; s <= kElementSlots; ++s) {
        const ElementType& t = kElementTypes[s - 1];
        // The general solid has -2 as its node count, so its lists and kinds are checked against
        // the full pattern of 27.
        const int nodes = s == kGeneralSolidSlot ? kPatternNodes : t.nodes;
        // The kinds string needs one character per node, because ELTNMP indexes it by node number.
        // Types with a negative count, such as type 70, have no fixed length to compare.
        if (t.defined && nodes >= 0 && !t.kinds.empty() && static_cast<int>(t.kinds.size()) != nodes) return false;
        if (t.line_first != 0) {
            if (t.line_first != lines + 1) return false;
            lines += t.line_count;
            for (int e = t.line_first; e < t.line_first + t.line_count; ++e)
                for (int i = 0; i < kLineList[e - 1].n; ++i)
                    if (kLineList[e - 1].v[i] < 1 || kLineList[e - 1].v[i] > nodes) return false;
        }
        if (t.side_first != 0) {
            if (t.side_first != sides + 1) return false;
            sides += t.side_count;
            for (int e = t.side_first; e < t.side_first + t.side_count; ++e)
                for (int i = 0; i < kSideList[e - 1].n; ++i)
                    if (kSideList[e - 1].v[i] < 1 || kSideList[e - 1].v[i] > nodes) return false;
        }
    }
    // Equal totals show that no entry at the end of either list is left without an owner.
    return lines == kLineEntries && sides == kSideEntries;
}
// The check runs while compiling, so a table edit that breaks these rules stops the build and
// costs nothing at run time.
static_assert(tables_consistent());

bool is_general_solid(int code) { return code >= kGeneralSolidFirst && code <= kGeneralSolidLast; }

// Does no range check: slot must be 1 to kElementSlots. ELTCHK gives slot 0 for an undefined code,
// so callers test istat first.
const ElementType& slot_type(int slot) { return kElementTypes[static_cast<std::size_t>(slot - 1)]; }

// The local number of pattern node P in general solid CODE, 0 when absent.
int general_solid_local(int code, int p) {
    // The fixed nodes are the same in pattern and local numbering. Numbers below 1 also come back
    // unchanged here, which is why ELTCPN rejects them beforehand.
    if (p <= kFixedSolidNodes) return p;
    const unsigned bits = static_cast<unsigned>(code - kGeneralSolidFirst);
    const unsigned k = static_cast<unsigned>(p - kFixedSolidNodes);  // 1 to 6
    if ((bits & (1u << (k - 1))) == 0) return 0;
    // Optional nodes are numbered without gaps in pattern order, so the local number is 21 plus
    // the optional nodes present up to and including this one. Code 105 has bits 1 and 3 set:
    // pattern node 22 stays 22, 23 is absent, and 24 becomes 23.
    return kFixedSolidNodes + std::popcount(bits & ((1u << k) - 1));
}

// The lines (LINES true) or sides of CODE: one list out through ELTCPN.
void node_list(int code, int number, bool lines, int& n, std::span<int> nodes, int& istat) {
    n = 0;
    int slot = 0;
    ELTCHK(code, slot, istat);
    if (istat != 0) return;
    const ElementType& t = slot_type(slot);
    const int first = lines ? t.line_first : t.side_first;
    const int count = lines ? t.line_count : t.side_count;
    // Says that the type has no lists of this sort, as against a wrong number for a type that has
    // some.
    if (first == 0) {
        istat = elt::kNoLists;
        return;
    }
    const int entry = (!lines && t.shared_side) ? first : first + number - 1;
    // The lower bound is tested on number itself, since with a shared side the entry does not
    // depend on it and would let 0 through.
    if (number < 1 || entry >= first + count) {
        istat = elt::kNoSuchList;
        return;
    }
    const NodeList& list = lines ? kLineList[static_cast<std::size_t>(entry - 1)]
                                 : kSideList[static_cast<std::size_t>(entry - 1)];
    // The list goes out through the same routine that callers use for their own lists, so the room
    // check and the renumbering of general solids are done in one place.
    ELTCPN(code, std::span<const int>(list.v.data(), static_cast<std::size_t>(list.n)), list.n, nodes, n, istat);
}

}  // namespace

// The gate for the other lookups: they call it first and use the slot only when istat is 0. Codes
// 71 to 99 are refused, and so are rows not marked as defined.
void ELTCHK(int code, int& slot, int& istat) {
    // The range must be tested before slot_type, which would otherwise index outside the table.
    if (code >= 1 && code <= 70 && slot_type(code).defined) {
        slot = code;
        istat = 0;
    } else if (is_general_solid(code)) {
        slot = kGeneralSolidSlot;
        istat = 0;
    } else {
        slot = 0;
        istat = elt::kUndefined;
    }
}

void ELTDIM(int code, int& idim, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    idim = istat == 0 ? slot_type(slot).dim : 0;
}

// Family 0 is also the true answer for some defined types, such as type 2, so a caller must look
// at istat to recognise an undefined code.
void ELTFAM(int code, int& ifam, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    ifam = istat == 0 ? slot_type(slot).family : 0;
}

// Option 1 goes from code to name and option 2 from name to code, so code and name change between
// input and output. Any other option leaves both as they were and sets just istat.
void ELTNAM(int option, int& code, FixedText& name, int& istat) {
    if (option == 1) {
        int slot = 0;
        ELTCHK(code, slot, istat);
        if (istat != 0) {
            name = "*UNDEFINED";
            // The status from ELTCHK is replaced, so callers of option 1 get the same answer for
            // an undefined type as for a defined one without a name.
            istat = elt::kNoName;
            return;
        }
        name = slot_type(slot).name;
        // Type 2 is defined but has no name: the text "*UNDEFINED" is returned together with
        // kNoName.
        istat = slot_type(slot).name == "*UNDEFINED" ? elt::kNoName : 0;
    } else if (option == 2) {
        // Built once at compile time in slot order, so the position found by STRKEY can be used
        // directly as the slot.
        static constexpr auto names = [] {
            std::array<std::string_view, kElementSlots> out{};
            for (std::size_t i = 0; i < out.size(); ++i) out[i] = kElementTypes[i].name;
            return out;
        }();
        const int slot = STRKEY(name.view(), std::span<const std::string_view>(names));
        // One name stands for 64 codes, so the first is returned, with a status of its own to tell
        // the caller that the optional nodes are still open.
        if (slot == kGeneralSolidSlot) {
            code = kGeneralSolidFirst;
            istat = elt::kGeneralSolidName;
        } else if (slot > 0 && slot_type(slot).defined) {
            code = slot;
            istat = 0;
        } else {
            code = 0;
            istat = elt::kUnknownName;
        }
    } else {
        istat = elt::kBadOption;
    }
}

void ELTNOD(int code, int& nnod, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    if (istat != 0) {
        nnod = 0;
    } else if (slot == kGeneralSolidSlot) {
        // One node more for each bit set: code 100 gives 21, code 105 gives 23 and code 163 gives
        // 27.
        nnod = kFixedSolidNodes + std::popcount(static_cast<unsigned>(code - kGeneralSolidFirst));
    } else {
        // Type 70 yields -1 with istat 0, meaning a variable number of nodes; do not size an array
        // by nnod without testing for this.
        nnod = slot_type(slot).nodes;
    }
}

// Brings the 64 general solid codes down to their first one. Codes up to 70 pass through without a
// check that they are defined, and for any other code norm keeps the value it had on entry.
void ELTNRM(int code, int& norm) {
    if (code <= 70) {
        norm = code;
    } else if (is_general_solid(code)) {
        norm = kGeneralSolidFirst;
    }
}

void ELTCLS(int code, FixedText& cls, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    // The explicit string_view gives both branches the same type.
    cls = istat == 0 ? slot_type(slot).cls : std::string_view("NONE");
}

void ELTNLN(int code, int& nlin, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    nlin = istat == 0 ? slot_type(slot).nlin : 0;
    // A defined type with no lines gets a status as well as count 0. Types 41 to 44 end here,
    // although ELTLIN finds an empty list for them and answers with status 0.
    if (istat == 0 && nlin == 0) istat = elt::kNoLists;
}

// For shells and other types with a shared side the count is the number of valid side numbers and
// not of different lists: type 24 gives 3, and all three lead to list 17.
void ELTNSD(int code, int& nsid, int& istat) {
    int slot = 0;
    ELTCHK(code, slot, istat);
    nsid = istat == 0 ? slot_type(slot).nsid : 0;
    if (istat == 0 && nsid == 0) istat = elt::kNoLists;
}

// There is no separate status: ikind is 0 or 1 for a valid node and otherwise carries an error
// code.
void ELTNMP(int code, int inode, int& ikind) {
    int nnod = 0;
    int istat = 0;
    ELTNOD(code, nnod, istat);
    if (istat != 0) {
        ikind = istat;
        return;
    }
    // Keeps the index into kinds inside the string. For type 70 the count is -1, so all node
    // numbers are refused and its empty kinds string is not touched.
    if (inode < 1 || inode > nnod) {
        MSGPUT("ILLEGAL NODE NUMBER $$$$$$ ");
        MSGFIN(inode);
        MSGUSE(0);
        ikind = elt::kBadNode;
        return;
    }
    int slot = 0;
    ELTCHK(code, slot, istat);
    int p = inode;  // the pattern node of a general solid's local node
    if (slot == kGeneralSolidSlot) {
        // Undoes general_solid_local by search: for code 105, local node 23 is found at pattern
        // node 24. The range check above makes sure that a match exists, so p does not run past
        // 27.
        for (p = 1; p <= kPatternNodes; ++p)
            if (general_solid_local(code, p) == inode) break;
    }
    // Turns the character '0' or '1' into the number; p counts from 1 and the string from 0.
    ikind = slot_type(slot).kinds[static_cast<std::size_t>(p - 1)] - '0';
}

// The number counts from 1 within the type. On an error n is 0 and nodes is left untouched.
void ELTLIN(int code, int ilin, int& n, std::span<int> nodes, int& istat) { node_list(code, ilin, true, n, nodes, istat); }

// For general solids the length depends on the code: side 2 ends with pattern node 22, so it has 8
// nodes for code 100 and 9 for code 101.
void ELTSID(int code, int isid, int& n, std::span<int> nodes, int& istat) { node_list(code, isid, false, n, nodes, istat); }

// Copies a node list. For general solids it also changes pattern numbers into local ones and
// leaves out absent nodes, so ndst can be smaller than nsrc. The checks all come before the first
// write, so dst is unchanged after an error.
void ELTCPN(int code, std::span<const int> src, int nsrc, std::span<int> dst, int& ndst, int& istat) {
    ndst = 0;
    int slot = 0;
    ELTCHK(code, slot, istat);
    if (istat != 0) return;
    if (nsrc < 0 || static_cast<std::size_t>(nsrc) > src.size()) {
        istat = elt::kTooShort;
        return;
    }
    const auto from = src.first(static_cast<std::size_t>(nsrc));
    // Other types already use local numbers, so the list is copied as it stands, without a check
    // of the numbers against the type.
    if (slot != kGeneralSolidSlot) {
        if (from.size() > dst.size()) {
            istat = elt::kTooShort;
            return;
        }
        std::copy(from.begin(), from.end(), dst.begin());
        ndst = nsrc;
        return;
    }
    // A single number outside 1 to 27 refuses the whole list. Zero would otherwise be dropped
    // silently as an absent node, and large numbers would shift by too many bits.
    if (std::any_of(from.begin(), from.end(), [](int p) { return p < 1 || p > kPatternNodes; })) {
        istat = elt::kBadPatternNode;
        return;
    }
    // Room is needed just for the nodes present, so a side of nine entries fits into eight places
    // when its centre node is absent.
    const auto present = std::count_if(from.begin(), from.end(), [code](int p) { return general_solid_local(code, p) != 0; });
    if (static_cast<std::size_t>(present) > dst.size()) {
        istat = elt::kTooShort;
        return;
    }
    // Closes the gaps left by absent nodes and keeps the order of the source list.
    for (int p : from) {
        if (const int local = general_solid_local(code, p); local != 0) dst[static_cast<std::size_t>(ndst++)] = local;
    }
}

// Trailing blanks in name do not matter, so a blank-padded field can be passed directly. An
// unknown name sets istat and leaves n and both arrays alone.
void SCTPCL(std::string_view name, int maxn, std::span<int> kinds, std::span<int> codes2, int& n, int& istat) {
    const auto row = std::find_if(kBeamSections.begin(), kBeamSections.end(),
                                  [name](const SectionLayout& s) { return s.name == trim_right(name); });
    if (row == kBeamSections.end()) {
        istat = elt::kUnknownRecord;
        return;
    }
    // Set before the room check, so after kNoRoom the caller knows how many places to provide.
    n = row->n;
    // The smallest of the three limits counts, and a negative maxn is taken as 0 before the cast,
    // which would turn it into a huge number.
    const auto room = std::min({static_cast<std::size_t>(std::max(maxn, 0)), kinds.size(), codes2.size()});
    if (room < static_cast<std::size_t>(n)) {
        istat = elt::kNoRoom;
        return;
    }
    // Just the first n places are written; what the caller had after them stays.
    std::copy_n(row->kinds.begin(), n, kinds.begin());
    std::copy_n(row->codes2.begin(), n, codes2.begin());
    istat = 0;
}

void VERSION_8(FixedText& name, FixedText& title, FixedText& version, FixedText& update, FixedText& notes,
               FixedText& date) {
    fill_version_texts(name, title, version, update, notes, date,
                       {"KODTAB", "Karvo data definitions", "5.5-04", " ", " ", " 6-APR-2011"});
}

}  // namespace brx
