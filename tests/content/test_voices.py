"""The content generator's voices: what reaches Festival, and which recordings it refuses.

Festival itself is not needed: a stand-in text2wave on PATH keeps the bytes it was given.
"""
import os
import stat
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, 'scripts', 'contentgen'))

import voices  # noqa: E402

# Copies the text file to the wave it is asked for, keeps its arguments beside it and names
# the text as its only word, as the word-listing hook does.
FAKE_TEXT2WAVE = r'''#!/bin/sh
out=""; text=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) out="$2"; shift ;;
    -eval) printf '%s\n' "$2" >> "$FAKE_LOG"; shift ;;
    *) text="$1" ;;
  esac
  shift
done
cp "$text" "$out"
printf 'word\t' >&2; cat "$text" >&2; printf '\n' >&2
'''


class FestivalInput(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        tool = os.path.join(self.dir.name, 'text2wave')
        with open(tool, 'w') as f:
            f.write(FAKE_TEXT2WAVE)
        os.chmod(tool, stat.S_IRWXU)
        self.log = os.path.join(self.dir.name, 'evals')
        self.env = {'PATH': os.environ['PATH'], 'FAKE_LOG': os.environ.get('FAKE_LOG')}
        os.environ['PATH'] = self.dir.name + os.pathsep + os.environ['PATH']
        os.environ['FAKE_LOG'] = self.log
        self.out = os.path.join(self.dir.name, 'out.wav')

    def tearDown(self):
        for name, value in self.env.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self.dir.cleanup()

    def test_czech_words_reach_festival_in_iso_8859_2(self):
        speaker = voices.voice('festival:czech_krb')
        for word in ('Tučňák', 'Nůžky', 'Loď', 'Čtyři', 'Iglú', 'Ementál'):
            speaker.speak(word, self.out)
            with open(self.out, 'rb') as f:
                self.assertEqual(f.read(), word.encode('iso-8859-2'), word)

    def test_settings_the_voice_copies_come_before_it(self):
        voices.voice('festival:czech_krb').speak('Pes', self.out)
        with open(self.log, encoding='utf-8') as f:
            evals = f.read().splitlines()
        chosen = evals.index('(voice_czech_krb)')
        self.assertLess(evals.index('(set! czech-volume-scale 1.0)'), chosen)
        self.assertLess(evals.index('(set! czech-randomize nil)'), chosen)
        self.assertGreater(evals.index("(Parameter.set 'Duration_Stretch 1.5)"), chosen)

    def test_a_letter_outside_the_charset_is_refused_before_synthesis(self):
        with self.assertRaisesRegex(voices.VoiceError, 'iso-8859-2'):
            voices.voice('festival:czech_krb').speak('Žluťoučký ☃', self.out)
        self.assertFalse(os.path.exists(self.out))


class SpokenCheck(unittest.TestCase):
    # What Festival writes to stderr, word hook included, for real words.
    def test_the_words_of_the_text_pass(self):
        for text, stderr in (('Tučňák', 'word\tTučňák\n'),
                             ('Yo-yo', 'word\tYo\nword\tyo\n'),
                             ('kvido', 'word\tkvido\n')):
            voices.check_spoken(text, stderr)

    def test_what_the_recording_does_not_say_is_refused(self):
        cases = (
            # "Tři" sent as UTF-8: the front end reads its two bytes as two unknown letters.
            ('Tři', 'word\tT\nword\tĹ\nword\t\x99\nword\ti\n', "the word 'Ĺ'"),
            ('Dům', 'word\t\nword\tdům\n', "the word ''"),
            ('ó', 'UniSyn: using default diphone #-# for #-o:\nword\tó\n', 'default diphone'),
        )
        for text, stderr, message in cases:
            with self.assertRaisesRegex(voices.VoiceError, message, msg=text):
                voices.check_spoken(text, stderr)


if __name__ == '__main__':
    unittest.main()
