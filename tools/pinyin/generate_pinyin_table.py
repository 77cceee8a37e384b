#!/usr/bin/env python3
"""Generates foundation/text/PinyinTableData.cpp, the pinyin readings of U+4E00..U+9FBE.

Input: Unihan_Readings.txt(.bz2) from Debian's `unicode-data` package
(apt-get install -y --no-install-recommends unicode-data). The build does not need the
package: the generated source is committed. Re-run after changing this script:

    python3 tools/pinyin/generate_pinyin_table.py \
        [--readings /usr/share/unicode/Unihan_Readings.txt.bz2] \
        [--output foundation/text/PinyinTableData.cpp]

Readings per character, first reading first, at most three, toneless, u-umlaut written v:
kMandarin first, then the further readings of kHanyuPinlu, kXHC1983 and kTGHZ2013 in that
order (kHanyuPinyin is left out: its many historical readings make false search matches). Readings outside the 416-syllable list are dropped. A few rows
are fixed by hand (FIXED_ROWS) and win over the data.
"""

import argparse
import bz2
import pathlib
import re
import sys
import unicodedata

FIRST = 0x4E00
LAST = 0x9FBE  # inclusive
LAST_WITH_ENTRIES = 0x9FA5

SYLLABLES = """
a ai an ang ao ba bai ban bang bao bei ben beng bi bian biao bie bin bing bo bu ca cai can cang
cao ce cen ceng cha chai chan chang chao che chen cheng chi chong chou chu chua chuai chuan
chuang chui chun chuo ci cong cou cu cuan cui cun cuo da dai dan dang dao de dei den deng di dia
dian diao die ding diu dong dou du duan dui dun duo e en eng er fa fan fang fei fen feng fiao fo
fou fu ga gai gan gang gao ge gei gen geng gong gou gu gua guai guan guang gui gun guo ha hai han
hang hao he hei hen heng hong hou hu hua huai huan huang hui hun huo i ji jia jian jiang jiao jie
jin jing jiong jiu ju juan jue jun ka kai kan kang kao ke ken keng kong kou ku kua kuai kuan kuang
kui kun kuo la lai lan lang lao le lei leng li lia lian liang liao lie lin ling liu lo long lou
lu luan lue lun luo lv lve ma mai man mang mao me mei men meng mi mian miao mie min ming miu mo
mou mu na nai nan nang nao ne nei nen neng ni nian niang niao nie nin ning niu nong nou nu nuan
nue nun nuo nv nve o ou pa pai pan pang pao pei pen peng pi pian piao pie pin ping po pou pu qi
qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran rang rao re ren reng ri rong rou
ru rua ruan rui run ruo sa sai san sang sao se sen seng sha shai shan shang shao she shei shen
sheng shi shou shu shua shuai shuan shuang shui shun shuo si song sou su suan sui sun suo ta tai
tan tang tao te tei teng ti tian tiao tie ting tong tou tu tuan tui tun tuo u v wa wai wan wang
wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong xiu xu xuan xue xun ya yan yang yao
ye yi yin ying yo yong you yu yuan yue yun za zai zan zang zao ze zei zen zeng zha zhai zhan
zhang zhao zhe zhei zhen zheng zhi zhong zhou zhu zhua zhuai zhuan zhuang zhui zhun zhuo zi zong
zou zu zuan zui zun zuo
""".split()
assert len(SYLLABLES) == 416, len(SYLLABLES)
INDEX = {s: i + 1 for i, s in enumerate(SYLLABLES)}

# Rows whose groups are fixed: (bits 0-9, 10-19, 20-29).
FIXED_ROWS = {
    0x4E00: (370, 0, 0),    # yi
    0x4E01: (71, 397, 0),   # ding, zheng
    0x4E09: (287, 0, 0),    # san
    0x4E2D: (399, 0, 0),    # zhong
    0x5927: (57, 58, 0),    # da, dai
    0x5BFD: (0, 189, 0),    # luo
    0x5F20: (392, 0, 0),    # zhang
    0x7387: (0, 306, 311),  # shuai, shuo
    0x884C: (358, 116, 121),  # xing, hang, heng
    0x91CD: (399, 39, 0),   # zhong, chong
    0x957F: (392, 33, 0),   # zhang, chang
    0x9FA5: (378, 0, 0),    # yue
}

FIELDS = ("kMandarin", "kHanyuPinlu", "kXHC1983", "kTGHZ2013")


def toneless(reading):
    decomposed = unicodedata.normalize("NFD", reading.lower())
    decomposed = decomposed.replace("u\u0308", "v")
    plain = "".join(ch for ch in decomposed if not unicodedata.combining(ch))
    return plain


def readings_of(field, value):
    """The readings of one field's value, in the field's order."""
    out = []
    for item in value.split():
        if field == "kHanyuPinlu":
            item = item.split("(", 1)[0]
            out.append(item)
        elif field in ("kXHC1983", "kTGHZ2013", "kHanyuPinyin"):
            item = item.split(":", 1)[-1]
            out.extend(item.split(","))
        else:
            out.append(item)
    return out


def load(path):
    opener = bz2.open if str(path).endswith(".bz2") else open
    per_char = {}
    with opener(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field not in FIELDS:
                continue
            cp = int(code[2:], 16)
            if not FIRST <= cp <= LAST_WITH_ENTRIES:
                continue
            per_char.setdefault(cp, {})[field] = value
    return per_char


def word_for(fields):
    groups = []
    for field in FIELDS:
        if field not in fields:
            continue
        for reading in readings_of(field, fields[field]):
            syllable = toneless(reading)
            index = INDEX.get(syllable)
            if index and index not in groups:
                groups.append(index)
    return groups[:3]


def pack(groups):
    word = 0
    for position, group in enumerate(groups):
        assert 0 <= group <= 416
        word |= group << (10 * position)
    return word


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readings", default="/usr/share/unicode/Unihan_Readings.txt.bz2")
    root = pathlib.Path(__file__).resolve().parents[2]
    parser.add_argument("--output", default=str(root / "foundation/text/PinyinTableData.cpp"))
    args = parser.parse_args()

    per_char = load(args.readings)
    words = []
    for cp in range(FIRST, LAST + 1):
        if cp in FIXED_ROWS:
            words.append(pack(FIXED_ROWS[cp]))
        elif cp <= LAST_WITH_ENTRIES and cp in per_char:
            words.append(pack(word_for(per_char[cp])))
        else:
            words.append(0)

    lines = [
        "// Generated by tools/pinyin/generate_pinyin_table.py from Unihan_Readings.txt; do not edit.",
        "#include \"foundation/text/PinyinTable.h\"",
        "",
        "namespace zorva {",
        "",
        "const std::uint32_t PinyinTable::kWords[PinyinTable::kWordCount] = {",
    ]
    for start in range(0, len(words), 8):
        chunk = words[start:start + 8]
        lines.append("    " + ", ".join("0x%08x" % w for w in chunk) + ",")
    lines += ["};", "", "}  // namespace zorva", ""]
    pathlib.Path(args.output).write_text("\n".join(lines), encoding="ascii")

    filled = sum(1 for w in words if w)
    print("wrote %s: %d words, %d with readings" % (args.output, len(words), filled), file=sys.stderr)


if __name__ == "__main__":
    main()
