# Running orvandel-cli on a site host for the collection's modules: the discovery options
# they share, the camera credentials written to a netrc file that lives for one run, and the
# run itself, bounded in time.
#
# Credentials never go on a command line or into the environment of the process (both can
# be read by other users of the host through /proc): they are written to a netrc file of
# mode 0600 in a folder of mode 0700 made for the run, named by --netrc-file, and removed
# when the run ends, whatever its end.

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess
import tempfile

DISCOVERY_ARGS = dict(
    cli=dict(type='str', default='orvandel-cli'),
    protocol=dict(type='str', choices=['broadcast', 'onvif', 'all'], default='all'),
    full=dict(type='bool', default=False),
    retry=dict(type='int'),
    range=dict(type='str'),
    https=dict(type='bool', default=False),
    allow_basic=dict(type='bool', default=False),
    login=dict(type='str'),
    password=dict(type='str', no_log=True),
    credentials=dict(type='list', elements='dict', no_log=True, options=dict(
        machine=dict(type='str', required=True),
        login=dict(type='str', required=True),
        password=dict(type='str', required=True, no_log=True),
    )),
    state_dir=dict(type='path'),
    timeout=dict(type='int', default=600),
)


class CliError(Exception):
    pass


def _netrc_token(value):
    if any(c in value for c in '\r\n\0'):
        raise CliError('a login or password holds a line break or a NUL, which a netrc file cannot carry')
    return '"' + value.replace('\\', '\\\\').replace('"', '\\"') + '"'


def netrc_text(params):
    """The netrc text of the module's credentials; empty when none were given."""
    lines = []
    for entry in params.get('credentials') or []:
        lines.append('machine %s login %s password %s' % (
            _netrc_token(entry['machine']), _netrc_token(entry['login']), _netrc_token(entry['password'])))
    if params.get('login') is not None or params.get('password') is not None:
        lines.append('default login %s password %s' % (
            _netrc_token(params.get('login') or ''), _netrc_token(params.get('password') or '')))
    return ''.join(line + '\n' for line in lines)


class RunFolder:
    """A private folder (0700) for one run's files; removed with everything in it."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix='orvandel-')
        os.chmod(self.path, 0o700)

    def write(self, name, text):
        path = os.path.join(self.path, name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            f.write(text)
        return path

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)
        return False


def discovery_argv(params, folder):
    argv = [params['cli']]
    if params['protocol'] != 'all':
        argv += ['--protocol', params['protocol']]
    if params['full']:
        argv.append('--full')
    if params.get('retry') is not None:
        argv += ['--retry', str(params['retry'])]
    if params.get('range'):
        argv += ['--range', params['range']]
    if params['https']:
        argv.append('--https')
    if params['allow_basic']:
        argv.append('--allow-basic')
    text = netrc_text(params)
    if text:
        argv += ['--netrc-file', folder.write('credentials.netrc', text)]
    return argv


def run_cli(params, argv, stdin=None):
    """Runs the tool; (exit status, stdout, stderr). The whole run is bounded by `timeout`:
    past it the tool's process group is stopped, and CliError tells so."""
    env = dict(os.environ)
    for name in ('ORVANDEL_USER', 'ORVANDEL_PASSWORD'):
        env.pop(name, None)  # only the netrc file speaks for the cameras' accounts
    if params.get('state_dir'):
        env['ORVANDEL_STATE_DIR'] = params['state_dir']
    try:
        proc = subprocess.Popen(argv, stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
    except OSError as e:
        raise CliError('orvandel-cli could not be started as %s (%s): install the orvandel package on the site host'
                       % (argv[0], e.strerror))
    try:
        out, err = proc.communicate(input=stdin.encode() if stdin is not None else None, timeout=params['timeout'])
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGTERM)
        try:
            proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
        raise CliError('orvandel-cli did not end within %d s; it was stopped' % params['timeout'])
    return proc.returncode, out.decode('utf-8', 'replace'), err.decode('utf-8', 'replace')


def parse_json(text, what):
    try:
        return json.loads(text)
    except ValueError as e:
        raise CliError('orvandel-cli printed no %s (%s)' % (what, e))
