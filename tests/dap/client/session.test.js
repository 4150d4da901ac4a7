// corvel --dap driven by the VS Code team's own test client (DebugClient): a ca65 program launched,
// stopped on entry, stepped, looked at (stack, registers, flags, pages, memory, listing,
// expressions), written to, typed into, run, paused, restarted and ended; then the protocol's
// faults on the raw stream, a client that vanishes, and the loopback port.
'use strict';
const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const { corvel, firmware, programs, readLabels, reference, freshFolder, freshSessions, withEvent, outputContaining,
    pc, launchStopped: launchWith, RawAdapter } = require('./support.js');

const program = path.join(programs, 'session.prg');
const labels = readLabels(path.join(programs, 'session.lbl'));

function launchArguments(folder, more = {}) {
    return { program, start: 'start', firmware, folder, stopOnEntry: true, ...more };
}

describe('a session', () => {
    let client;
    let folder;
    freshSessions((c, f) => { client = c; folder = f; });

    // Launched and configured, stopped at the program's first instruction.
    const launchStopped = (more = {}) => launchWith(client, launchArguments(folder, more));

    test('announces what it does and nothing it does not', async () => {
        const capabilities = await launchStopped();
        for (const yes of ['supportsConfigurationDoneRequest', 'supportsSetVariable', 'supportsReadMemoryRequest',
            'supportsWriteMemoryRequest', 'supportsDisassembleRequest', 'supportsRestartRequest',
            'supportsTerminateRequest', 'supportsEvaluateForHovers', 'supportsSteppingGranularity',
            'supportsLoadedSourcesRequest', 'supportsFunctionBreakpoints', 'supportsConditionalBreakpoints',
            'supportsHitConditionalBreakpoints', 'supportsLogPoints', 'supportsInstructionBreakpoints',
            'supportsDataBreakpoints', 'supportsDataBreakpointBytes'])
            assert.equal(capabilities[yes], true, yes);
        for (const no of ['supportsStepBack', 'supportsGotoTargetsRequest', 'supportsCompletionsRequest'])
            assert.ok(!capabilities[no], no);
        const threads = await client.threadsRequest();
        assert.deepEqual(threads.body.threads, [{ id: 1, name: '65C02' }]);
    });

    test('stops on entry, steps in and over a call, and tells the terminal output', async () => {
        await launchStopped();
        let frame = await pc(client);
        assert.equal(frame.name, 'start');
        assert.equal(frame.instructionPointerReference, reference(labels.start));
        // LDX, TXS, STZ: three single steps to the first JSR.
        for (let step = 0; step < 3; ++step) {
            const { event } = await withEvent(client, 'stopped', () => client.stepInRequest({ threadId: 1 }));
            assert.equal(event.body.reason, 'step');
        }
        frame = await pc(client);
        assert.equal(frame.name, 'start+$05');
        // Over JSR greet: the greeting is printed, the run stops after the call.
        const greeting = outputContaining(client, 'DAP READY\r\n');
        await withEvent(client, 'stopped', () => client.nextRequest({ threadId: 1 }));
        await greeting;
        assert.equal((await pc(client)).instructionPointerReference, reference(labels.start + 8));
        // Into JSR count.
        await withEvent(client, 'stopped', () => client.stepInRequest({ threadId: 1 }));
        frame = await pc(client);
        assert.equal(frame.name, 'count');
        // Out of count: back after its call, where the echo loop begins.
        const { event } = await withEvent(client, 'stopped', () => client.stepOutRequest({ threadId: 1 }));
        assert.equal(event.body.reason, 'step');
        assert.equal((await pc(client)).name, 'echo');
    });

    test('registers, flags and pages read and written as variables', async () => {
        await launchStopped();
        const scopes = (await client.scopesRequest({ frameId: 1 })).body.scopes;
        assert.deepEqual(scopes.map(scope => scope.name), ['Registers', 'Flags', 'Zero page', 'Stack page', 'Symbols']);
        const [registers, flags, zeroPage, stackPage, symbols] = scopes.map(scope => scope.variablesReference);
        const values = async ref => Object.fromEntries(
            (await client.variablesRequest({ variablesReference: ref })).body.variables.map(v => [v.name, v]));

        let shown = await values(registers);
        assert.deepEqual(Object.keys(shown), ['A', 'X', 'Y', 'SP', 'PC', 'P']);
        assert.equal(shown.PC.value, '$' + reference(labels.start).slice(2));
        assert.equal(shown.PC.memoryReference, reference(labels.start));
        let set = await client.setVariableRequest({ variablesReference: registers, name: 'A', value: '$5A' });
        assert.equal(set.body.value, '$5A');
        set = await client.setVariableRequest({ variablesReference: registers, name: 'SP', value: '1E0' });
        assert.equal(set.body.value, '$01E0');
        shown = await values(registers);
        assert.equal(shown.A.value, '$5A');
        await assert.rejects(client.setVariableRequest({ variablesReference: registers, name: 'A', value: '100' }),
            /A takes a hexadecimal value from 0 to FF/);

        assert.deepEqual(Object.keys(await values(flags)), ['N', 'V', 'B', 'D', 'I', 'Z', 'C']);
        await client.setVariableRequest({ variablesReference: flags, name: 'C', value: '1' });
        assert.equal((await values(flags)).C.value, '1');
        assert.match((await client.evaluateRequest({ expression: 'P', context: 'watch' })).body.result, /^\$[23][13579BDF] /);

        // Page zero as rows of 16 bytes, each row a variable of its own bytes.
        const rows = await values(zeroPage);
        assert.equal(Object.keys(rows).length, 16);
        assert.equal(rows.$00.memoryReference, '0x0000');
        await client.setVariableRequest({ variablesReference: zeroPage, name: '$10', value: '11 22 33' });
        const bytes = await values(rows.$10.variablesReference);
        assert.equal(bytes.$10.value, '$11');
        assert.equal(bytes.$12.value, '$33');
        await client.setVariableRequest({ variablesReference: rows.$10.variablesReference, name: '$1F', value: 'EE' });
        const memory = await client.customRequest('readMemory', { memoryReference: '0x0010', count: 16 });
        assert.deepEqual([...Buffer.from(memory.body.data, 'base64')],
            [0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE]);
        // The labels with the bytes at them: count's first is INC $10 (E6 10).
        assert.deepEqual((await values(symbols)).count, { name: 'count', value: '$E6', type: `byte at $${reference(labels.count).slice(2)}`,
            memoryReference: reference(labels.count), variablesReference: 0 });
        await client.setVariableRequest({ variablesReference: symbols, name: 'shown', value: '44' });
        assert.equal((await values(symbols)).shown.value, '$44');
        await assert.rejects(client.setVariableRequest({ variablesReference: symbols, name: 'nowhere', value: '1' }),
            /there is no symbol nowhere/);
        const stackRows = await values(stackPage);
        assert.ok('$01F0' in stackRows);
        await assert.rejects(client.variablesRequest({ variablesReference: 999 }), /no variables have the reference 999/);
    });

    test('memory read and written, the listing with symbols, expressions', async () => {
        await launchStopped();
        const start = labels.start;
        const read = await client.customRequest('readMemory', { memoryReference: reference(start), count: 2 });
        assert.equal(read.body.address, reference(start));
        assert.deepEqual([...Buffer.from(read.body.data, 'base64')], [0xA2, 0xFF]); // LDX #$FF
        const end = await client.customRequest('readMemory', { memoryReference: '0xFFFE', count: 4 });
        assert.equal(Buffer.from(end.body.data, 'base64').length, 2);
        assert.equal(end.body.unreadableBytes, 2);

        const written = await client.customRequest('writeMemory', { memoryReference: '0x0300', data: Buffer.from([1, 2, 3]).toString('base64') });
        assert.equal(written.body.bytesWritten, 3);
        const back = await client.customRequest('readMemory', { memoryReference: '0x02FF', offset: 1, count: 3 });
        assert.deepEqual([...Buffer.from(back.body.data, 'base64')], [1, 2, 3]);
        await assert.rejects(client.customRequest('writeMemory', { memoryReference: '0xFFFF', data: 'AQI=' }), /past \$FFFF/);
        await assert.rejects(client.customRequest('readMemory', { memoryReference: '512', count: 1 }),
            /'memoryReference' must be 0x and four hexadecimal digits/);

        const listing = await client.disassembleRequest({
            memoryReference: reference(start), instructionOffset: -1, instructionCount: 6, resolveSymbols: true });
        const lines = listing.body.instructions;
        assert.equal(lines.length, 6);
        assert.equal(lines[1].address, reference(start));
        assert.equal(lines[1].symbol, 'start');
        assert.equal(lines[1].instruction, 'LDX #$FF');
        assert.equal(lines[1].instructionBytes, 'A2 FF');
        assert.equal(lines[4].instruction, 'JSR greet');
        assert.equal(lines[5].instruction, 'JSR count');
        const top = await client.disassembleRequest({ memoryReference: '0xFFFE', instructionCount: 3 });
        assert.equal(top.body.instructions[2].presentationHint, 'invalid');

        const value = async expression => (await client.evaluateRequest({ expression, context: 'hover' })).body;
        assert.equal((await value('count')).result, '$' + reference(labels.count).slice(2) + ` (${labels.count})`);
        assert.equal((await value('count')).memoryReference, reference(labels.count));
        assert.equal((await value('x')).result, '$00 (0)');
        assert.equal((await value('$1F')).result, '$001F (31)');
        assert.equal((await value('#31')).result, '$001F (31)');
        assert.equal((await value('ADD')).result, '$0ADD (2781)');
        // The debugger's expression language: memory, arithmetic, comparisons.
        assert.equal((await value('[count]')).result, '$E6 (230)');
        assert.equal((await value('[count].W')).result, '$10E6 (4326)');
        assert.equal((await value('count + 2 * 3')).result, '$' + reference(labels.count + 6).slice(2) + ` (${labels.count + 6})`);
        assert.equal((await value('[count] == #230 && !C')).result, '$0001 (1)');
        await assert.rejects(value('nowhere'), /evaluate: nowhere: unknown name NOWHERE at 1/);
        await assert.rejects(value('(1'), /'\)' expected/);
    });

    test('runs, is typed into, pauses, restarts and terminates', async () => {
        await launchStopped();
        const ready = outputContaining(client, 'DAP READY\r\n');
        await client.continueRequest({ threadId: 1 });
        await ready;
        // What the repl gets after ">" is typed on the machine's keyboard, with Return.
        const echoed = outputContaining(client, 'hello\r\n');
        const typed = await client.evaluateRequest({ expression: '>hello', context: 'repl' });
        assert.equal(typed.body.result, '');
        await echoed;
        const { event } = await withEvent(client, 'stopped', () => client.pauseRequest({ threadId: 1 }));
        assert.equal(event.body.reason, 'pause');
        const frame = await pc(client);
        assert.ok(frame.name.startsWith('echo'), frame.name);

        // A restart launches afresh and stops on entry again.
        const again = await withEvent(client, 'stopped', () => client.restartRequest({}));
        assert.equal(again.event.body.reason, 'entry');
        assert.equal((await pc(client)).name, 'start');

        await withEvent(client, 'terminated', () => client.terminateRequest({}));
        await assert.rejects(client.stackTraceRequest({ threadId: 1 }), /the machine has not started/);
    });

    test('shows the window when the launch asks, the terminal there instead of output events', async t => {
        if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY && !process.env.QT_QPA_PLATFORM)
            return t.skip('no display for the window');
        await launchStopped({ window: true });
        let printed = '';
        client.on('output', event => { if (event.body.category === 'stdout') printed += event.body.output; });
        await withEvent(client, 'stopped', () => client.stepInRequest({ threadId: 1 }));
        assert.equal((await pc(client)).instructionPointerReference, reference(labels.start + 2));
        await client.continueRequest({ threadId: 1 });
        await new Promise(resolve => setTimeout(resolve, 300));
        const { event } = await withEvent(client, 'stopped', () => client.pauseRequest({ threadId: 1 }));
        assert.equal(event.body.reason, 'pause');
        // Page zero's counter shows that the program ran past its call of count.
        const counter = await client.customRequest('readMemory', { memoryReference: '0x0010', count: 1 });
        assert.deepEqual([...Buffer.from(counter.body.data, 'base64')], [1]);
        assert.equal(printed, '', 'the window shows the terminal');
    });

    test('refuses what it does not know, and launches that cannot be', async () => {
        await client.initializeRequest({ adapterID: 'corvel' });
        await assert.rejects(client.customRequest('frobnicate'), /frobnicate: corvel does not know this request/);
        await assert.rejects(client.launchRequest({ program: path.join(folder, 'missing.prg'), folder }),
            /launch: The program cannot be loaded/);
        await assert.rejects(client.launchRequest({ program, firmware, folder, start: 'nolabel' }),
            /launch: 'start': nolabel is neither a hexadecimal address nor a label/);
        await assert.rejects(client.launchRequest({ program, firmware, folder, stopOnEntry: 'yes' }),
            /launch: 'stopOnEntry' must be true or false/);
        await assert.rejects(client.configurationDoneRequest(), /no machine was launched/);
        // A start that reads as a hexadecimal number is the number.
        await client.launchRequest({ program, firmware, folder, start: '200', stopOnEntry: true });
        const stopped = client.waitForEvent('stopped');
        await client.configurationDoneRequest();
        await stopped;
        assert.equal((await pc(client)).instructionPointerReference, '0x0200');
        await assert.rejects(client.launchRequest(launchArguments(folder)), /already launched/);
        // A source named without its folder is found by its name.
        const breakpoints = await client.setBreakpointsRequest({ source: { path: 'session.s' }, breakpoints: [{ line: 12 }] });
        assert.deepEqual(breakpoints.body.breakpoints.map(b => [b.verified, b.line]), [[true, 12]]);
    });
});

// ---- The raw stream ------------------------------------------------------------------------------

describe('the raw stream', () => {
    test('requests before initialize, malformed ones and wrong types are answered with errors', async () => {
        const adapter = new RawAdapter();
        adapter.request(1, 'threads');
        assert.match((await adapter.response(1)).message, /the first request must be initialize/);
        adapter.request(2, 'initialize', { adapterID: 'raw' });
        assert.equal((await adapter.response(2)).success, true);
        const broken = '{"seq":3,"type":"requ';
        adapter.write(`Content-Length: ${broken.length}\r\n\r\n${broken}`);
        const told = await adapter.next(m => m.type === 'event' && m.event === 'output');
        assert.match(told.body.output, /a message is not JSON/);
        const wrong = JSON.stringify({ seq: 4, type: 'request', command: 'launch', arguments: 'all' });
        adapter.write(`Content-Length: ${wrong.length}\r\n\r\n${wrong}`);
        assert.match((await adapter.response(4)).message, /its arguments must be an object/);
        adapter.request(5, 'readMemory', { memoryReference: '0x0200', count: 'many' });
        assert.match((await adapter.response(5)).message, /no machine was launched|'count' must be/);
        adapter.request(6, 'disconnect', {});
        assert.equal((await adapter.response(6)).success, true);
        assert.deepEqual(await adapter.exited, { code: 0, signal: null });
    });

    for (const [what, header] of [
        ['no Content-Length', 'Content-Type: application/json\r\n\r\n{}'],
        ['a length of gigabytes', 'Content-Length: 4000000000\r\n\r\n{'],
        ['a length that is no number', 'Content-Length: twelve\r\n\r\n{}'],
    ]) {
        test(`a header with ${what} ends the session cleanly`, async () => {
            const adapter = new RawAdapter();
            adapter.request(1, 'initialize', { adapterID: 'raw' });
            await adapter.response(1);
            adapter.write(header);
            const ended = await adapter.exited;
            assert.deepEqual(ended, { code: 0, signal: null });
            assert.match(adapter.errors, /the debugger client is gone/);
        });
    }

    test('a client that vanishes ends the machine and the program', async () => {
        const folder = freshFolder();
        const adapter = new RawAdapter();
        adapter.request(1, 'initialize', { adapterID: 'raw' });
        adapter.request(2, 'launch', launchArguments(folder, { stopOnEntry: false }));
        adapter.request(3, 'configurationDone', {});
        await adapter.next(m => m.type === 'event' && m.event === 'output' && /DAP READY/.test(m.body.output));
        adapter.child.stdin.end();
        assert.deepEqual(await adapter.exited, { code: 0, signal: null });
        assert.match(adapter.errors, /it closed the connection/);
        fs.rmSync(folder, { recursive: true, force: true });
    });
});

// ---- The loopback port -------------------------------------------------------------------------

test('--dap-port serves one client at a time on 127.0.0.1 and ::1', async () => {
    const server = childProcess.spawn(corvel, ['--dap-port', '0'], { stdio: ['ignore', 'ignore', 'pipe'] });
    const ended = new Promise(resolve => server.on('exit', (code, signal) => resolve({ code, signal })));
    let errors = '';
    const port = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no port in: ' + errors)), 5000);
        server.stderr.on('data', data => {
            errors += data;
            const found = /listens on 127\.0\.0\.1 and ::1 port (\d+)/.exec(errors);
            if (found) {
                clearTimeout(timer);
                resolve(Number(found[1]));
            }
        });
    });
    const connect = host => new Promise((resolve, reject) => {
        const socket = net.createConnection({ host, port }, () => resolve(socket));
        socket.on('error', reject);
    });
    try {
        for (const host of ['127.0.0.1', '::1']) {
            const socket = await connect(host);
            const answer = new Promise(resolve => socket.on('data', data => resolve(data.toString())));
            const body = JSON.stringify({ seq: 1, type: 'request', command: 'initialize', arguments: { adapterID: 'port' } });
            socket.write(`Content-Length: ${body.length}\r\n\r\n${body}`);
            assert.match(await answer, /"supportsConfigurationDoneRequest":true/);
            // While this client is served, nothing else gets in.
            await assert.rejects(connect(host), /ECONNREFUSED/);
            const gone = new Promise(resolve => socket.on('close', resolve));
            const disconnect = JSON.stringify({ seq: 2, type: 'request', command: 'disconnect', arguments: {} });
            socket.write(`Content-Length: ${disconnect.length}\r\n\r\n${disconnect}`);
            await gone;
            // The next client is served once the last has gone.
            await new Promise(resolve => setTimeout(resolve, 100));
        }
    } finally {
        server.kill();
    }
    // SIGTERM while it waits for the next client ends it cleanly.
    assert.deepEqual(await ended, { code: 0, signal: null });
});
