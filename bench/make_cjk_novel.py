#!/usr/bin/env python3
"""Write a deterministic long document in Chinese and Japanese for the frame
benchmark: about 3 million characters (mostly two-cell ideographs and kana,
with full-width punctuation and no spaces) in 300-character paragraphs, a
chapter heading every 50 paragraphs.

usage: make_cjk_novel.py OUT.txt
"""
import random
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
rnd = random.Random(7)
han = [chr(c) for c in range(0x4E00, 0x4E00 + 3000)]
kana = [chr(c) for c in range(0x3041, 0x3097)]
paras, total = [], 0
while total < 3_000_000:
    if len(paras) % 50 == 0:
        text = "# 第%d章" % (len(paras) // 50 + 1)
    else:
        chars = []
        for _ in range(300):
            r = rnd.random()
            chars.append(rnd.choice(han) if r < 0.7 else rnd.choice(kana) if r < 0.9 else "，" if r < 0.95 else "。")
        text = "".join(chars)
    paras.append(text)
    total += len(text)
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("\n".join(paras))
