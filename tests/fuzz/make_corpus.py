#!/usr/bin/env python3
"""Adds the inputs of the transcript tests to the fuzzing seed corpus, which
also keeps the inputs earlier fuzzing runs found (merged with -merge=1)."""
import glob
import hashlib
import os

here = os.path.dirname(os.path.abspath(__file__))
transcripts = os.path.join(here, '..', 'transcripts')
corpus = os.path.join(here, 'corpus')
os.makedirs(corpus, exist_ok=True)
count = 0
for path in sorted(glob.glob(os.path.join(transcripts, '**', '*.txt'), recursive=True)):
    lines = open(path, 'rb').read().decode('latin-1').split('\n')
    cases, section = [], None
    for line in lines:
        if line.startswith('=== '):
            cases.append([])
            section = 'input'
        elif section == 'input' and line == '--- output':
            section = 'output'
        elif section == 'input':
            cases[-1].append(line)
    for case in cases:
        data = ('\n'.join(case) + '\n').encode('latin-1')
        name = hashlib.sha1(data).hexdigest()[:16]
        with open(os.path.join(corpus, name), 'wb') as seed:
            seed.write(data)
        count += 1
print(f'{count} seeds in {corpus}')
