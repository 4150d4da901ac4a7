// Breakpoints firing at full speed through the engine's entries: on a C line (with a condition, a
// hit condition, a log message), on a label, on an address, on data written and read; kept
// through a restart; and the program's exit with its status when nothing stops it.
'use strict';
const { test, describe } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { firmware, programs, readLabels, reference, freshSessions, lineOf, withEvent, pc, launchStopped } =
    require('./support.js');

const kitProblem = process.env.CORVEL_KIT_PROBLEM || '';
const cSource = path.join(programs, 'tally.c');

describe('breakpoints', () => {
    let client;
    let folder;
    freshSessions((c, f) => { client = c; folder = f; });

    const launchTally = () => launchStopped(client, { program: path.join(programs, 'tally.prg'), start: '0200', firmware, folder });
    const launchSession = () => launchStopped(client, { program: path.join(programs, 'session.prg'), start: 'start', firmware, folder });
    // Continues until the next stop; its event.
    const run = async () => (await withEvent(client, 'stopped', () => client.continueRequest({ threadId: 1 }))).event;
    const byte = async address => {
        const read = await client.customRequest('readMemory', { memoryReference: reference(address), count: 1 });
        return Buffer.from(read.body.data, 'base64')[0];
    };

    test('on a C line: stops each time, with a condition, with a hit condition', async t => {
        if (kitProblem) return t.skip(kitProblem);
        const labels = readLabels(path.join(programs, 'tally.lbl'));
        await launchTally();
        const line = lineOf(cSource, 'total += amount;');
        let set = await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line }] });
        const [breakpoint] = set.body.breakpoints;
        assert.deepEqual([breakpoint.verified, breakpoint.line], [true, line]);
        let stopped = await run();
        assert.equal(stopped.body.reason, 'breakpoint');
        assert.deepEqual(stopped.body.hitBreakpointIds, [breakpoint.id]);
        let frame = await pc(client);
        assert.deepEqual([frame.name, frame.source.path, frame.line], ['_add', cSource, line]);
        // The calls that led here, read from the stack page: main's call of add, at its line.
        const trace = (await client.stackTraceRequest({ threadId: 1 })).body;
        assert.deepEqual(trace.stackFrames.slice(0, 2).map(f => [f.name, f.line]), [['_add', line], ['_main', lineOf(cSource, 'add(k);')]]);
        assert.equal(trace.totalFrames, trace.stackFrames.length);
        assert.ok(trace.totalFrames >= 3, 'and the start-up\'s call of main');
        const upper = (await client.stackTraceRequest({ threadId: 1, startFrame: 1, levels: 1 })).body.stackFrames;
        assert.deepEqual(upper.map(f => [f.id, f.name]), [[2, '_main']]);
        assert.equal(await byte(labels._total), 0);
        // Out of add, back in main; the breakpoint is passed on the way.
        const out = await withEvent(client, 'stopped', () => client.stepOutRequest({ threadId: 1 }));
        assert.equal(out.event.body.reason, 'step');
        frame = await pc(client);
        assert.equal(frame.name, '_main');
        assert.equal(await byte(labels._total), 1);
        await run();
        assert.equal(await byte(labels._total), 1, 'the second call, after the first added 1');

        // Where the total is 6: before the fourth call's addition.
        set = await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line, condition: '[_total] == #6' }] });
        assert.equal(set.body.breakpoints[0].verified, true);
        await run();
        assert.equal(await byte(labels._total), 6);
        const wrong = await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line, condition: '[_total] ==' }] });
        assert.equal(wrong.body.breakpoints[0].verified, false);
        assert.match(wrong.body.breakpoints[0].message, /the condition: .* at/);
    });

    test('a hit condition counts the times reached; a log message stops nothing', async t => {
        if (kitProblem) return t.skip(kitProblem);
        const labels = readLabels(path.join(programs, 'tally.lbl'));
        await launchTally();
        const line = lineOf(cSource, 'total += amount;');
        // Every second time: before the second and the fourth additions.
        await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line, hitCondition: '% 2' }] });
        await run();
        assert.equal(await byte(labels._total), 1);
        await run();
        assert.equal(await byte(labels._total), 1 + 2 + 3);
        const wrong = await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line, hitCondition: 'twice' }] });
        assert.match(wrong.body.breakpoints[0].message, /the hit condition twice is not/);

        // A logpoint: its message, its expression's value at each time, and the run goes on to the end.
        await client.setBreakpointsRequest({ source: { path: cSource }, breakpoints: [{ line, logMessage: 'adding to {[_total]}' }] });
        const logged = [];
        client.on('output', event => { if (event.body.category === 'console') logged.push(event.body.output); });
        const exited = client.waitForEvent('exited');
        await client.continueRequest({ threadId: 1 });
        assert.equal((await exited).body.exitCode, 7);
        assert.deepEqual(logged, ['adding to $0A\n']);
    });

    test('on a label, on an address, kept through a restart', async () => {
        const labels = readLabels(path.join(programs, 'session.lbl'));
        await launchSession();
        const functions = await client.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'count' }, { name: 'nolabel' }] });
        assert.deepEqual(functions.body.breakpoints.map(b => b.verified), [true, false]);
        assert.match(functions.body.breakpoints[1].message, /there is no label nolabel/);
        let stopped = await run();
        assert.deepEqual(stopped.body.hitBreakpointIds, [functions.body.breakpoints[0].id]);
        assert.equal((await pc(client)).name, 'count');
        await client.setFunctionBreakpointsRequest({ breakpoints: [] });

        const instructions = await client.customRequest('setInstructionBreakpoints', {
            breakpoints: [{ instructionReference: reference(labels.echo), offset: 3 }] });
        assert.equal(instructions.body.breakpoints[0].verified, true);
        stopped = await run();
        assert.equal(stopped.body.reason, 'breakpoint');
        assert.equal((await pc(client)).instructionPointerReference, reference(labels.echo + 3));

        // A restart makes them again, and the client hears that they changed.
        const changed = client.waitForEvent('breakpoint');
        const again = await withEvent(client, 'stopped', () => client.restartRequest({}));
        assert.equal(again.event.body.reason, 'entry');
        assert.equal((await changed).body.breakpoint.id, instructions.body.breakpoints[0].id);
        await run();
        assert.equal((await pc(client)).instructionPointerReference, reference(labels.echo + 3));
    });

    test('exceptions: BRK and the undefined opcodes, when turned on', async () => {
        const capabilities = await launchSession();
        assert.deepEqual(capabilities.exceptionBreakpointFilters.map(f => [f.filter, f.label]),
            [['brk', 'BRK'], ['undefined', 'Undefined opcodes']]);
        await client.customRequest('writeMemory', { memoryReference: '0x0300', data: Buffer.from([0xEA, 0x03, 0x00]).toString('base64') });
        const registers = (await client.scopesRequest({ frameId: 1 })).body.scopes[0].variablesReference;
        await client.setVariableRequest({ variablesReference: registers, name: 'PC', value: '0300' });
        const set = await client.setExceptionBreakpointsRequest({ filters: ['undefined', 'brk', 'nosuch'] });
        assert.deepEqual(set.body.breakpoints.map(b => b.verified), [true, true, false]);
        let stopped = await run();
        assert.equal(stopped.body.reason, 'exception');
        assert.equal(stopped.body.description, 'Stopped by the undefined opcode 03 at 0301', '$EA is no exception');
        stopped = await run();
        assert.equal(stopped.body.description, 'Stopped by BRK at 0302');
        assert.equal((await pc(client)).instructionPointerReference, '0x0302');
        // Off again: the BRK runs.
        await client.setExceptionBreakpointsRequest({ filters: [] });
        await client.continueRequest({ threadId: 1 });
        await new Promise(resolve => setTimeout(resolve, 100));
        const paused = await withEvent(client, 'stopped', () => client.pauseRequest({ threadId: 1 }));
        assert.equal(paused.event.body.reason, 'pause');
        assert.notEqual((await pc(client)).instructionPointerReference, '0x0302');
    });

    test('on data: a symbol written, an address read, not a register', async t => {
        if (kitProblem) return t.skip(kitProblem);
        const labels = readLabels(path.join(programs, 'tally.lbl'));
        await launchTally();
        const scopes = (await client.scopesRequest({ frameId: 1 })).body.scopes;
        const reference_ = name => scopes.find(scope => scope.name === name).variablesReference;
        const info = await client.dataBreakpointInfoRequest({ variablesReference: reference_('Symbols'), name: '_total' });
        assert.equal(info.body.dataId, reference(labels._total));
        assert.deepEqual(info.body.accessTypes, ['read', 'write', 'readWrite']);
        const register = await client.dataBreakpointInfoRequest({ variablesReference: reference_('Registers'), name: 'A' });
        assert.equal(register.body.dataId, null);

        const set = await client.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.body.dataId, accessType: 'write' }] });
        assert.equal(set.body.breakpoints[0].verified, true);
        let stopped = await run();
        assert.equal(stopped.body.reason, 'data breakpoint');
        assert.deepEqual(stopped.body.hitBreakpointIds, [set.body.breakpoints[0].id]);
        assert.match(stopped.body.description, new RegExp(`WW \\d+: ${reference(labels._total).slice(2)} written with 00`),
            'the start-up clears the uninitialised data');
        stopped = await run();
        assert.match(stopped.body.description, /written with 01/);
        // Read, by an address the client gives as an expression, two bytes from it.
        const read = await client.dataBreakpointInfoRequest({ name: '_total', asAddress: true, bytes: 2 });
        assert.equal(read.body.dataId, reference(labels._total) + '/2');
        await client.setDataBreakpointsRequest({ breakpoints: [{ dataId: read.body.dataId, accessType: 'read' }] });
        stopped = await run();
        assert.match(stopped.body.description, /WR \d+: .* read as 01/);
        await assert.rejects(client.setDataBreakpointsRequest({ breakpoints: [{ dataId: '0x0010', accessType: 'touch' }] }),
            /'accessType' must be read, write or readWrite/);
    });
});
