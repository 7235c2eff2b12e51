"""The speech synthesizers that speak the words, each behind one call: speak(text, wave).

A voice is named engine:voice, e.g. festival:czech_krb or espeak-ng:cs. Every voice must give
the same bytes for the same text on every run, so that rebuilding the content changes nothing
that was not meant to change.
"""
import os
import subprocess
import sys
import tempfile


class VoiceError(Exception):
    pass


class EspeakNg:
    engine = 'espeak-ng'

    def __init__(self, voice):
        self.voice = voice

    def speak(self, text, out):
        # Slow, a little lower than the default pitch, with an extra gap between words.
        subprocess.run(['espeak-ng', '-v', self.voice, '-s', '90', '-p', '45', '-g', '4',
                        '-w', out, text], check=True)


class Festival:
    """text2wave with one of Festival's voices.

    before: Scheme run before the voice is chosen (the voice copies some settings when it is
    chosen), after: Scheme run once it is chosen. encoding: what the voice's text front end
    reads; Festival takes bytes, and the Czech front end reads each byte of a UTF-8 letter as
    an unknown character and says "neznámý" for it, without any warning.
    """
    engine = 'festival'

    def __init__(self, voice, encoding, before=(), after=()):
        self.voice = voice
        self.encoding = encoding
        self.before = list(before)
        self.after = list(after)

    # Reports on stderr every word the front end made of the text, after synthesis.
    _LIST_WORDS = ('(set! tts_hooks (cons utt.synth (cons (lambda (utt) (mapcar (lambda (w) '
                   '(format stderr "word\\t%s\\n" (item.name w))) (utt.relation.items utt (quote Word))) '
                   'utt) (cdr tts_hooks))))')

    def speak(self, text, out):
        try:
            data = text.encode(self.encoding)
        except UnicodeEncodeError as e:
            raise VoiceError(f'{text!r}: {text[e.start]!r} cannot be written in {self.encoding}, '
                             f'which the voice {self.voice} reads') from None
        with tempfile.NamedTemporaryFile(suffix='.txt') as f:
            f.write(data)
            f.flush()
            args = ['text2wave']
            for expr in [*self.before, f'(voice_{self.voice})', *self.after, self._LIST_WORDS]:
                args += ['-eval', expr]
            result = subprocess.run([*args, f.name, '-o', out], capture_output=True)
        stderr = result.stderr.decode(self.encoding, errors='replace')
        if result.returncode != 0 or not os.path.isfile(out):
            raise VoiceError(f'{self.voice} could not say {text!r}: '
                             + (stderr.strip() or 'no wave written'))
        check_spoken(text, stderr)


def check_spoken(text, stderr):
    """Refuses a recording that does not say the text: words the front end made up (a number
    read out, a character it did not know) or a sound the voice lacks."""
    folded = text.casefold()
    for line in stderr.splitlines():
        if line.startswith('word\t'):
            word = line[5:]
            if not word or word.casefold() not in folded:
                raise VoiceError(f'{text!r} was read as the word {word!r}')
        elif 'default diphone' in line:
            # A diphone voice that lacks a unit says so and puts a pause in its place.
            raise VoiceError(f'{text!r}: {line.strip()}')


def _czech(voice):
    return Festival(
        voice, 'iso-8859-2',
        # Fixed choices instead of the front end's random intonation contours and pause
        # lengths, so that a word does not depend on the C library's rand(). Festival's own
        # gain of 1.8 can clip; the words are normalised afterwards anyway.
        before=['(set! czech-randomize nil)', '(set! czech-volume-scale 1.0)'],
        # Half as slow again as the voice's reading pace: single words for a small child.
        after=["(Parameter.set 'Duration_Stretch 1.5)"])


VOICES = {
    'festival:czech_krb': _czech('czech_krb'),
    'festival:czech_dita': _czech('czech_dita'),
    'festival:czech_machac': _czech('czech_machac'),
    'festival:czech_ph': _czech('czech_ph'),
    'festival:cmu_us_slt_arctic_hts': Festival(
        'cmu_us_slt_arctic_hts', 'ascii',
        # The engine's speaking rate: 0.8 makes every sound a quarter longer.
        after=['(set! hts_engine_params (append hts_engine_params (list (list "-r" 0.8))))']),
    'espeak-ng:cs': EspeakNg('cs'),
    'espeak-ng:en': EspeakNg('en'),
}


def voice(name):
    if name not in VOICES:
        sys.exit(f'unknown voice {name!r}; known: {", ".join(VOICES)}')
    return VOICES[name]
